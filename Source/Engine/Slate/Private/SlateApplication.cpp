/*
 * Offers pointer, touch and key input to the widgets first and passes what they leave to the game
 * viewport, and paints the viewport's widgets onto a canvas. Geometries are not kept: painting and
 * routing arrange the widget tree afresh from a root of the viewport's size. Widgets answer with
 * an FReply, which ApplyReply turns into changes of KeyboardFocus and MouseCaptor; both are locked
 * before use, as their widget may be gone. GamePointers records the presses passed to the game, to
 * tell whose release is whose. Initialize creates the renderer and installs the hooks that lead
 * here, and Shutdown takes both away.
 */
#include "Slate/SlateApplication.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Canvas/Texture2D.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"

#include "SlatePrivate.h"

#include <algorithm>

namespace
{
bool IsHitTestableSelf(EVisibility Visibility)
{
	return Visibility == EVisibility::Visible;
}

// SelfHitTestInvisible passes over the widget itself but leaves its children reachable. Any
// visibility other than these two shuts the pointer out of the whole subtree.
bool AreChildrenHitTestable(EVisibility Visibility)
{
	return Visibility == EVisibility::Visible || Visibility == EVisibility::SelfHitTestInvisible;
}

// The innermost hit-testable widget under Point below Node (Node included), as a path from Node.
bool HitTest(const FArrangedWidget& Node, const FVector2D& Point, std::vector<FArrangedWidget>& Path)
{
	// The node's own bounds are tested before its children, so a child reaching outside its parent
	// cannot be hit there.
	const EVisibility Visibility = Node.Widget->GetVisibility();
	if (!AreChildrenHitTestable(Visibility) || !Node.Geometry.IsUnderLocation(Point))
	{
		return false;
	}
	// Added before the children are searched, so the path runs from the outermost widget to the
	// innermost.
	Path.push_back(Node);
	std::vector<FArrangedWidget> Children;
	Node.Widget->ArrangeChildren(Node.Geometry, Children);
	// The last child painted lies on top.
	for (auto Child = Children.rbegin(); Child != Children.rend(); ++Child)
	{
		if (HitTest(*Child, Point, Path))
		{
			return true;
		}
	}
	if (IsHitTestableSelf(Visibility))
	{
		return true;
	}
	// Neither the node nor a descendant took the point, so the path goes back to what it was for
	// the next sibling.
	Path.pop_back();
	return false;
}

// Finds the target by identity, depth first, and leaves the path from Node to it with the target
// last. Unlike HitTest it skips only collapsed widgets, so a widget the pointer cannot hit can
// still be found for key events.
bool FindPath(const FArrangedWidget& Node, const SWidget* Target, std::vector<FArrangedWidget>& Path)
{
	if (Node.Widget->GetVisibility() == EVisibility::Collapsed)
	{
		return false;
	}
	Path.push_back(Node);
	if (Node.Widget.get() == Target)
	{
		return true;
	}
	std::vector<FArrangedWidget> Children;
	Node.Widget->ArrangeChildren(Node.Geometry, Children);
	for (const FArrangedWidget& Child : Children)
	{
		if (FindPath(Child, Target, Path))
		{
			return true;
		}
	}
	Path.pop_back();
	return false;
}

FGeometry ViewportGeometry(const UGameViewportClient& Viewport)
{
	return FGeometry::MakeRoot(Viewport.GetViewportSizeVector());
}

// A mouse button or one touch.
std::string PointerKey(const FKey& Button, bool bTouch, uint32 Handle)
{
	// Each finger gets a name of its own, such as "touch 3", so several touches and mouse buttons
	// can be tracked in one set.
	return bTouch ? "touch " + std::to_string(Handle) : Button.GetFName().ToString();
}
// The widget itself when it takes the keyboard focus, else its first descendant that does (a
// panel asked to be focused gives the focus to its first field).
std::shared_ptr<SWidget> FindFocusableWidget(const std::shared_ptr<SWidget>& Widget)
{
	if (!Widget || Widget->SupportsKeyboardFocus())
	{
		return Widget;
	}
	std::vector<FArrangedWidget> Children;
	// The children are only listed here, not placed, so the size of this geometry does not matter.
	// Collapsed children of the panels are left out by their ArrangeChildren and so cannot get the
	// focus.
	Widget->ArrangeChildren(FGeometry::MakeRoot(FVector2D(1.0, 1.0)), Children);
	for (const FArrangedWidget& Child : Children)
	{
		if (std::shared_ptr<SWidget> Found = FindFocusableWidget(Child.Widget))
		{
			return Found;
		}
	}
	return nullptr;
}
} // namespace

// FSlateFontMeasure

FVector2D FSlateFontMeasure::Measure(std::string_view Text, const FSlateFontInfo& InFontInfo, float FontScale) const
{
	// A missing font or empty text measures as zero; the scale is applied to the unscaled size.
	const UFont* Font = InFontInfo.GetCanvasFont();
	if (!Font || Text.empty())
	{
		return FVector2D::ZeroVector;
	}
	float Width = 0.0f;
	float Height = 0.0f;
	Font->GetStringSize(Text, Width, Height);
	return FVector2D(Width, Height) * double(FontScale);
}

float FSlateFontMeasure::GetMaxCharacterHeight(const FSlateFontInfo& InFontInfo, float FontScale) const
{
	const UFont* Font = InFontInfo.GetCanvasFont();
	return Font ? Font->GetMaxCharHeight() * FontScale : 0.0f;
}

// FSlateRenderer

FSlateRenderer::FSlateRenderer() : FontMeasure(std::make_shared<FSlateFontMeasure>()) {}

void FSlateRenderer::DrawWindowElements(const FSlateWindowElementList& ElementList, UCanvas& Canvas) const
{
	std::vector<const FSlateDrawElement*> Ordered;
	Ordered.reserve(ElementList.GetDrawElements().size());
	for (const FSlateDrawElement& Element : ElementList.GetDrawElements())
	{
		Ordered.push_back(&Element);
	}
	// Stable, so elements of one layer are drawn in the order they were added; widgets rely on
	// that when they put several boxes on the same layer. Pointers are sorted, which leaves the
	// list itself untouched.
	std::stable_sort(Ordered.begin(), Ordered.end(),
		[](const FSlateDrawElement* A, const FSlateDrawElement* B) { return A->Layer < B->Layer; });
	for (const FSlateDrawElement* Element : Ordered)
	{
		if (Element->ElementType == FSlateDrawElement::EElementType::Box)
		{
			// A brush whose texture failed to load draws nothing (the canvas drops it), never white.
			Canvas.DrawItem(FCanvasTileItem(Element->Geometry.DrawPosition, Element->Brush.GetResourceObject(),
				Element->Geometry.DrawSize, Element->Tint));
		}
		else
		{
			FCanvasTextItem Item(
				Element->Geometry.DrawPosition, Element->Text, Element->Font.GetCanvasFont(), Element->Tint);
			Item.Scale = FVector2D(Element->Geometry.DrawScale, Element->Geometry.DrawScale);
			Canvas.DrawItem(Item);
		}
	}
}

// FSlateApplication

FSlateApplication& FSlateApplication::Get()
{
	static FSlateApplication Application;
	return Application;
}

// May be called again: an existing renderer is kept and the hooks are simply set anew.
void FSlateApplication::Initialize()
{
	FSlateApplication& Application = Get();
	if (!Application.Renderer)
	{
		Application.Renderer = std::make_unique<FSlateRenderer>();
	}
	// The viewport and the player controller call back through these hooks. They capture nothing
	// and look up the application on each call.
	UGameViewportClient::GetWidgetPainter() = [](UGameViewportClient* Viewport, UCanvas* Canvas)
	{
		if (Viewport && Canvas)
		{
			FSlateApplication::Get().PaintViewport(*Viewport, *Canvas);
		}
	};
	APlayerController::GetWidgetFocusHandler() = [](const std::shared_ptr<SWidget>& Widget)
	{
		// If nothing in the widget can take the focus the search gives null, which
		// SetKeyboardFocus refuses, so the focus stays where it was.
		FSlateApplication::Get().SetKeyboardFocus(FindFocusableWidget(Widget));
	};
}

bool FSlateApplication::IsInitialized()
{
	return Get().Renderer != nullptr;
}

// Tells the focused and the capturing widget first, while the renderer and the hooks are still in
// place, and then removes those.
void FSlateApplication::Shutdown()
{
	FSlateApplication& Application = Get();
	Application.ClearKeyboardFocus();
	if (std::shared_ptr<SWidget> Captor = Application.MouseCaptor.lock())
	{
		// The lock above keeps the widget alive for the call, and the capture is already gone when
		// it is told.
		Application.MouseCaptor.reset();
		Captor->OnMouseCaptureLost();
	}
	Application.GamePointers.clear();
	Application.Renderer.reset();
	UGameViewportClient::GetWidgetPainter() = nullptr;
	APlayerController::GetWidgetFocusHandler() = nullptr;
}

void FSlateApplication::PaintViewport(UGameViewportClient& Viewport, UCanvas& Canvas)
{
	if (!Renderer)
	{
		return;
	}
	FSlateWindowElementList Elements;
	const FGeometry Root = ViewportGeometry(Viewport);
	const FVector2D Size = Root.GetLocalSize();
	const FSlateRect Culling(0.0f, 0.0f, float(Size.X), float(Size.Y));
	int32 Layer = 0;
	// Copied: a paint may not change the list, but a widget's owner might go meanwhile.
	const std::vector<UGameViewportClient::FWidgetEntry> Entries = Viewport.GetViewportWidgets();
	for (const UGameViewportClient::FWidgetEntry& Entry : Entries)
	{
		if (Entry.Widget)
		{
			// Each entry starts one layer above everything the one before it drew, so a later
			// entry covers an earlier one completely. LocateWidgetsUnderPoint relies on this
			// order.
			Layer = Entry.Widget->Paint(FPaintArgs(), Root, Culling, Elements, Layer + 1, FWidgetStyle(), true);
		}
	}
	Renderer->DrawWindowElements(Elements, Canvas);
}

// Returns false and leaves the focus as it is for null or a widget that takes no keyboard focus;
// ClearKeyboardFocus is the way to drop it.
bool FSlateApplication::SetKeyboardFocus(const std::shared_ptr<SWidget>& Widget)
{
	if (!Widget || !Widget->SupportsKeyboardFocus())
	{
		return false;
	}
	SetFocusTo(Widget);
	return true;
}

void FSlateApplication::ClearKeyboardFocus()
{
	SetFocusTo(nullptr);
}

void FSlateApplication::SetFocusTo(const std::shared_ptr<SWidget>& Widget)
{
	std::shared_ptr<SWidget> Previous = KeyboardFocus.lock();
	// Focusing the same widget again, or clearing when nothing has the focus, calls no handler.
	if (Previous == Widget)
	{
		return;
	}
	// Stored before either widget is told, so a handler that moves the focus again starts from the
	// new state. Previous holds the old widget alive through its call.
	KeyboardFocus = Widget;
	if (Previous)
	{
		Previous->OnFocusLost();
	}
	if (Widget)
	{
		Widget->OnFocusReceived();
	}
}

// Carries out what a widget asked for. When a reply asks both to release and to capture the mouse,
// the release wins.
void FSlateApplication::ApplyReply(const FReply& Reply)
{
	if (Reply.ShouldReleaseMouse())
	{
		// No OnMouseCaptureLost here, as the widget asked for this itself; that call is made when
		// a captor is no longer shown and at shutdown.
		MouseCaptor.reset();
	}
	else if (Reply.GetMouseCaptor())
	{
		MouseCaptor = Reply.GetMouseCaptor();
	}
	if (Reply.ShouldSetFocus())
	{
		// A focus request without a recipient means that nothing should have the focus.
		if (!Reply.GetFocusRecipient())
		{
			ClearKeyboardFocus();
		}
		else
		{
			SetKeyboardFocus(Reply.GetFocusRecipient());
		}
	}
}

std::vector<FArrangedWidget> FSlateApplication::LocateWidgetsUnderPoint(
	UGameViewportClient& Viewport, const FVector2D& Point) const
{
	const FGeometry Root = ViewportGeometry(Viewport);
	const std::vector<UGameViewportClient::FWidgetEntry>& Entries = Viewport.GetViewportWidgets();
	std::vector<FArrangedWidget> Path;
	// Goes backwards because later entries are painted on top; the first entry that is hit hides
	// the ones below it.
	for (auto Entry = Entries.rbegin(); Entry != Entries.rend(); ++Entry)
	{
		if (Entry->Widget && HitTest({Entry->Widget, Root}, Point, Path))
		{
			return Path;
		}
		Path.clear();
	}
	return Path;
}

// The result ends with the target and its current geometry. It is empty when the target is null or
// not in the shown tree, which callers use to detect a widget that has gone.
std::vector<FArrangedWidget> FSlateApplication::FindPathTo(UGameViewportClient& Viewport, const SWidget* Target) const
{
	std::vector<FArrangedWidget> Path;
	if (!Target)
	{
		return Path;
	}
	const FGeometry Root = ViewportGeometry(Viewport);
	for (const UGameViewportClient::FWidgetEntry& Entry : Viewport.GetViewportWidgets())
	{
		if (Entry.Widget && FindPath({Entry.Widget, Root}, Target, Path))
		{
			return Path;
		}
		Path.clear();
	}
	return Path;
}

// Phase is 0 for a press, 1 for a move and anything else for a release. Returns true when the
// widgets keep the event from the game.
bool FSlateApplication::RoutePointer(UGameViewportClient& Viewport, const FPointerEvent& Event, uint8 Phase)
{
	// A captured widget gets everything while it is shown; a captor that left loses its capture.
	if (std::shared_ptr<SWidget> Captor = MouseCaptor.lock())
	{
		const std::vector<FArrangedWidget> Path = FindPathTo(Viewport, Captor.get());
		if (!Path.empty())
		{
			const FGeometry& Geometry = Path.back().Geometry;
			FReply Reply = Phase == 0 ? Captor->OnMouseButtonDown(Geometry, Event)
				: Phase == 1          ? Captor->OnMouseMove(Geometry, Event)
									  : Captor->OnMouseButtonUp(Geometry, Event);
			ApplyReply(Reply);
			// The event counts as taken even if the captor did not handle it; nothing else sees it
			// while the capture lasts.
			return true;
		}
		// The capture is cleared before the widget is told. The event then goes on as if there had
		// been none.
		MouseCaptor.reset();
		Captor->OnMouseCaptureLost();
	}
	if (Phase == 1)
	{
		// Moves go only to a capturing widget; the widgets merely under the pointer are not told.
		return false;
	}
	const std::vector<FArrangedWidget> Path = LocateWidgetsUnderPoint(Viewport, Event.GetScreenSpacePosition());
	// Starts at the innermost widget and moves outwards until one handles the event, so a button
	// is asked before the panel it lies in.
	for (auto Node = Path.rbegin(); Node != Path.rend(); ++Node)
	{
		FReply Reply = Phase == 0 ? Node->Widget->OnMouseButtonDown(Node->Geometry, Event)
								  : Node->Widget->OnMouseButtonUp(Node->Geometry, Event);
		if (Reply.IsEventHandled())
		{
			ApplyReply(Reply);
			return true;
		}
	}
	// A visible widget keeps the pointer from what lies below it, handled or not.
	return !Path.empty();
}

bool FSlateApplication::ProcessMouseButtonDownEvent(
	UGameViewportClient& Viewport, const FVector2D& Position, const FKey& Button)
{
	Viewport.SetMousePosition(Position);
	if (RoutePointer(Viewport, FPointerEvent(Position, Button), 0))
	{
		return true;
	}
	// A press that hits no widget belongs to the game: the focused field loses the focus, so later
	// keys go to the game too, and the press is remembered for its release.
	ClearKeyboardFocus();
	GamePointers.insert(PointerKey(Button, false, 0));
	return Viewport.InputKey(Button, IE_Pressed);
}

bool FSlateApplication::ProcessMouseButtonDoubleClickEvent(
	UGameViewportClient& Viewport, const FVector2D& Position, const FKey& Button)
{
	// The second press of a double click first goes the way of an ordinary press, so a button
	// counts it like any other.
	if (!ProcessMouseButtonDownEvent(Viewport, Position, Button) && GamePointers.count(PointerKey(Button, false, 0)))
	{
		// The game had the press; the double click follows it there.
		return Viewport.InputKey(Button, IE_DoubleClick);
	}
	return true;
}

bool FSlateApplication::ProcessMouseButtonUpEvent(
	UGameViewportClient& Viewport, const FVector2D& Position, const FKey& Button)
{
	Viewport.SetMousePosition(Position);
	// The game gets the release of every press it got, wherever the pointer is now.
	const bool bGameOwnsPress = GamePointers.erase(PointerKey(Button, false, 0)) > 0;
	// A release whose press the game did not get is offered to the widgets, and goes to the game
	// if no widget is there to take it.
	if ((!bGameOwnsPress || MouseCaptor.lock()) && RoutePointer(Viewport, FPointerEvent(Position, Button), 2))
	{
		return true;
	}
	return Viewport.InputKey(Button, IE_Released);
}

bool FSlateApplication::ProcessMouseMoveEvent(UGameViewportClient& Viewport, const FVector2D& Position)
{
	Viewport.SetMousePosition(Position);
	// The viewport has the new position either way; the result only says whether a captor took the
	// move. No button is involved, hence the invalid key.
	return RoutePointer(Viewport, FPointerEvent(Position, EKeys::Invalid), 1);
}

bool FSlateApplication::ProcessTouchEvent(
	UGameViewportClient& Viewport, uint32 Handle, uint8 Phase, const FVector2D& Location)
{
	// Any phase other than 0 and 1 ends the touch for the widgets, while InputTouch below still
	// gets the phase unchanged.
	const uint8 PointerPhase = Phase == 0 ? 0 : Phase == 1 ? 1 : 2;
	const std::string Touch = PointerKey(EKeys::LeftMouseButton, true, Handle);
	// A touch is presented as the left mouse button, which is the button that the text field and
	// SButton check for, so they answer to taps.
	const FPointerEvent Event(Location, EKeys::LeftMouseButton, true, Handle);
	if (PointerPhase == 0)
	{
		if (RoutePointer(Viewport, Event, 0))
		{
			return true;
		}
		ClearKeyboardFocus();
		GamePointers.insert(Touch);
	}
	else if (PointerPhase == 1)
	{
		// The moves of a touch that began in the game stay with the game. Others reach a widget
		// only through a capture, and go to the game when there is none.
		if (!GamePointers.count(Touch) && RoutePointer(Viewport, Event, 1))
		{
			return true;
		}
	}
	else
	{
		// Taken out of the set whoever gets the release, so the same handle starts afresh with its
		// next touch.
		const bool bGameOwnsTouch = GamePointers.erase(Touch) > 0;
		if ((!bGameOwnsTouch || MouseCaptor.lock()) && RoutePointer(Viewport, Event, 2))
		{
			return true;
		}
	}
	return Viewport.InputTouch(Handle, Phase, Location);
}

// Offers the key to the focused widget, then to its parents outwards, and to the game only if none
// of them handles it. With an empty path the loop has nothing to ask, so the key goes straight to
// the game.
bool FSlateApplication::ProcessKeyDownEvent(UGameViewportClient& Viewport, const FKey& Key, bool bIsRepeat)
{
	if (std::shared_ptr<SWidget> Focused = KeyboardFocus.lock())
	{
		const std::vector<FArrangedWidget> Path = FindPathTo(Viewport, Focused.get());
		if (Path.empty())
		{
			// The focused widget is no longer shown.
			ClearKeyboardFocus();
		}
		const FKeyEvent Event(Key, bIsRepeat);
		for (auto Node = Path.rbegin(); Node != Path.rend(); ++Node)
		{
			FReply Reply = Node->Widget->OnKeyDown(Node->Geometry, Event);
			if (Reply.IsEventHandled())
			{
				ApplyReply(Reply);
				return true;
			}
		}
	}
	return Viewport.InputKey(Key, bIsRepeat ? IE_Repeat : IE_Pressed);
}

// Takes the same way as a press, but a focused widget that is no longer shown keeps the focus
// here; the next key press or character clears it. The game gets the release unless a widget
// handles it, even if the press went to a widget.
bool FSlateApplication::ProcessKeyUpEvent(UGameViewportClient& Viewport, const FKey& Key)
{
	if (std::shared_ptr<SWidget> Focused = KeyboardFocus.lock())
	{
		const std::vector<FArrangedWidget> Path = FindPathTo(Viewport, Focused.get());
		const FKeyEvent Event(Key, false);
		for (auto Node = Path.rbegin(); Node != Path.rend(); ++Node)
		{
			FReply Reply = Node->Widget->OnKeyUp(Node->Geometry, Event);
			if (Reply.IsEventHandled())
			{
				ApplyReply(Reply);
				return true;
			}
		}
	}
	return Viewport.InputKey(Key, IE_Released);
}

// Carries typed text, separately from the key presses: a text field swallows the press of a letter
// in OnKeyDown and inserts the character that arrives here.
bool FSlateApplication::ProcessKeyCharEvent(UGameViewportClient& Viewport, char32_t Character)
{
	if (std::shared_ptr<SWidget> Focused = KeyboardFocus.lock())
	{
		const std::vector<FArrangedWidget> Path = FindPathTo(Viewport, Focused.get());
		if (Path.empty())
		{
			ClearKeyboardFocus();
		}
		const FCharacterEvent Event(Character);
		for (auto Node = Path.rbegin(); Node != Path.rend(); ++Node)
		{
			FReply Reply = Node->Widget->OnKeyChar(Node->Geometry, Event);
			if (Reply.IsEventHandled())
			{
				ApplyReply(Reply);
				return true;
			}
		}
	}
	return Viewport.InputChar(Character);
}
