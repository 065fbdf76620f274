/*
 * Ties user widgets to the slate widgets that the game viewport shows. CreateWidgetOfClass makes
 * and initializes one; AddToViewport then calls TakeWidget, which on first use reaches
 * RebuildWidget and gets an SObjectWidget. That object looks up the tree's root whenever it is
 * measured or arranged, so a root set later appears without a rebuild. ShownIn remembers the
 * viewport, and RemoveFromParent and BeginDestroy use it to take the entry out again.
 */
#include "Slate/UserWidget.h"

#include "GameFramework/GameInstance.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include "SlatePrivate.h"

#include <algorithm>

namespace
{
// The slate side of a user widget: its tree's root, over the whole room it is given, while the
// user widget exists. It holds the user widget weakly, so a destroyed one shows nothing.
class SObjectWidget final : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SObjectWidget) {}
	SLATE_ARGUMENT(TWeakObjectPtr<UUserWidget>, Owner)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { Owner = InArgs._Owner; }

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override
	{
		int32 MaxLayer = LayerId;
		std::vector<FArrangedWidget> Children;
		ArrangeChildren(AllottedGeometry, Children);
		for (const FArrangedWidget& Child : Children)
		{
			MaxLayer = std::max(MaxLayer,
				Child.Widget->Paint(
					Args, Child.Geometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled));
		}
		return MaxLayer;
	}

	FVector2D ComputeDesiredSize(float) const override
	{
		// The size comes straight from the root; the inherited ChildSlot and its padding play no
		// part.
		const std::shared_ptr<SWidget> Root = GetRoot();
		return Root ? Root->GetDesiredSize() : FVector2D::ZeroVector;
	}

	void ArrangeChildren(
		const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& ArrangedChildren) const override
	{
		const std::shared_ptr<SWidget> Root = GetRoot();
		if (Root && Root->GetVisibility() != EVisibility::Collapsed)
		{
			// The root gets the full local size at offset zero, whatever size it desires.
			ArrangedChildren.push_back(
				{Root, AllottedGeometry.MakeChild(FVector2D::ZeroVector, AllottedGeometry.GetLocalSize())});
		}
	}

	bool SupportsKeyboardFocus() const override
	{
		// Once the user widget is gone this answers false, so the slate widget left behind no
		// longer takes the focus.
		const UUserWidget* Widget = Owner.Get();
		return Widget && Widget->IsFocusable();
	}

private:
	// Gives null when the user widget, its tree or a valid root is lacking, which the callers
	// treat as empty content. TakeWidget builds the root's slate widget on first use, so even a
	// size query can create it.
	std::shared_ptr<SWidget> GetRoot() const
	{
		UUserWidget* Widget = Owner.Get();
		if (!Widget || !Widget->WidgetTree || !IsValid(Widget->WidgetTree->RootWidget))
		{
			return nullptr;
		}
		return Widget->WidgetTree->RootWidget->TakeWidget();
	}

	TWeakObjectPtr<UUserWidget> Owner;
};
} // namespace

// UWidgetTree

UWidget* UWidgetTree::FindWidget(FName Name) const
{
	// Goes through the owned objects instead of down from RootWidget, so a widget need not sit in
	// a panel to be found. The first match wins.
	for (UObject* Object : GetOwnedObjects())
	{
		if (UWidget* Widget = Cast<UWidget>(Object); Widget && IsValid(Widget) && Widget->GetFName() == Name)
		{
			return Widget;
		}
	}
	return nullptr;
}

// UUserWidget

bool UUserWidget::Initialize()
{
	if (bInitialized)
	{
		return false;
	}
	// Set before NativeOnInitialized runs, so a call to Initialize from inside it returns false
	// instead of starting over.
	bInitialized = true;
	// A tree that is already there is kept; otherwise one is made now, so that NativeOnInitialized
	// can fill it.
	if (!WidgetTree)
	{
		WidgetTree = NewObject<UWidgetTree>(this, UWidgetTree::StaticClass(), FName("WidgetTree"));
	}
	NativeOnInitialized();
	return true;
}

APlayerController* UUserWidget::GetOwningPlayer() const
{
	return OwningPlayer.Get();
}

void UUserWidget::SetOwningPlayer(APlayerController* InOwningPlayer)
{
	OwningPlayer = InOwningPlayer;
}

std::shared_ptr<SWidget> UUserWidget::RebuildWidget()
{
	return SNew(SObjectWidget).Owner(this);
}

UGameViewportClient* UUserWidget::FindGameViewport() const
{
	// The chain of outers comes first, since CreateWidgetOfClass places widgets under the game
	// instance when it is given a world that has one. The nearest instance decides, even if its
	// viewport is null; the world is asked only when the chain holds none.
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (const UGameInstance* Instance = Cast<UGameInstance>(Outer))
		{
			return Instance->GetGameViewportClient();
		}
	}
	const UWorld* World = GetWorld();
	const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	return Instance ? Instance->GetGameViewportClient() : nullptr;
}

void UUserWidget::AddToViewport(int32 ZOrder)
{
	if (IsInViewport())
	{
		UE_LOG(LogSlate, Warning, "AddToViewport: %s is already in the viewport", GetName());
		return;
	}
	// A widget in a panel is already displayed through that panel, so it has to leave it before it
	// can be shown on its own.
	if (GetParent())
	{
		UE_LOG(LogSlate, Warning, "AddToViewport: %s sits in a panel and cannot be shown on its own", GetName());
		return;
	}
	UGameViewportClient* Viewport = FindGameViewport();
	if (!Viewport)
	{
		UE_LOG(LogSlate, Warning, "AddToViewport: %s has no game viewport to be shown in", GetName());
		return;
	}
	// TakeWidget also fills MyWidget, which IsInViewport later looks for among the viewport's
	// entries.
	Viewport->AddViewportWidgetContent(TakeWidget(), ZOrder);
	ShownIn = Viewport;
}

// The viewport's own entries decide, not ShownIn alone: a widget that the viewport has dropped by
// itself counts as not shown and can be added again.
bool UUserWidget::IsInViewport() const
{
	const UGameViewportClient* Viewport = ShownIn.Get();
	if (!Viewport || !MyWidget)
	{
		return false;
	}
	const auto& Entries = Viewport->GetViewportWidgets();
	return std::any_of(Entries.begin(), Entries.end(),
		[this](const UGameViewportClient::FWidgetEntry& Entry) { return Entry.Widget == MyWidget; });
}

void UUserWidget::RemoveFromParent()
{
	if (UGameViewportClient* Viewport = ShownIn.Get(); Viewport && MyWidget)
	{
		Viewport->RemoveViewportWidgetContent(MyWidget);
	}
	// Forgotten even when no entry was removed; the base call then takes the widget out of a
	// panel, if it sits in one.
	ShownIn.Reset();
	UWidget::RemoveFromParent();
}

void UUserWidget::BeginDestroy()
{
	// Only the viewport: a panel this widget sat in may be gone already in the same teardown.
	if (UGameViewportClient* Viewport = ShownIn.Get(); Viewport && MyWidget)
	{
		Viewport->RemoveViewportWidgetContent(MyWidget);
	}
	ShownIn.Reset();
	UWidget::BeginDestroy();
}

UUserWidget* CreateWidgetOfClass(UObject* OwningObject, UClass* UserWidgetClass, FName WidgetName)
{
	if (!OwningObject || !UserWidgetClass || !UserWidgetClass->IsChildOf(UUserWidget::StaticClass()))
	{
		UE_LOG(LogSlate, Warning, "CreateWidget: needs an owner and a user widget class (got %s)",
			UserWidgetClass ? UserWidgetClass->GetName() : std::string("none"));
		return nullptr;
	}
	UObject* Outer = OwningObject;
	// Stays null unless the owner is itself a player controller.
	APlayerController* OwningPlayer = Cast<APlayerController>(OwningObject);
	if (UWorld* World = Cast<UWorld>(OwningObject); World && World->GetGameInstance())
	{
		// The game instance takes the world's place as outer; a world without one remains the
		// outer itself.
		Outer = World->GetGameInstance();
	}
	UUserWidget* Widget = NewObject<UUserWidget>(Outer, UserWidgetClass, WidgetName);
	if (!Widget)
	{
		return nullptr;
	}
	// Comes before Initialize, so NativeOnInitialized can already ask for the owning player.
	Widget->SetOwningPlayer(OwningPlayer);
	Widget->Initialize();
	return Widget;
}
