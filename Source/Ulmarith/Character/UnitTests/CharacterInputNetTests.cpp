// A joined client played through its viewport, as a player's window sends keys and mouse presses:
// what reaches the zone server of walking, targeting and attacking a monster, and of clicks on a
// monster, a dropped item and the ground, with the walk given up in front of a wall, and of a chat
// line typed while the keys are the line's; the wheel zooms the camera; a click on the crystal of the
// portal the character stands in opens its list; right presses on the inventory equip and take off.
#include "Hud/VormekGameViewportClient.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDLayout.h"
#include "Items/UnitTests/ItemNetWorlds.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekInventoryComponent.h"
#include "World/VormekMonster.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Core/Str.h"
#include "GameFramework/PrimitiveComponent.h"
#include "Slate/SlateApplication.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A wall that stands in the server's world and, unreplicated, in the client's for its prediction.
class AInputTestWall : public AActor
{
	DECLARE_CLASS(AInputTestWall, AActor)

public:
	AInputTestWall()
	{
		UBoxComponent* Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
		Box->InitBoxExtent(FVector(600.0, 10.0, 50.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		RootComponent = Box;
	}
};

double Horizontal(const FVector& A, const FVector& B)
{
	return std::hypot(A.X - B.X, A.Y - B.Y);
}

class FCharacterInputNetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ItemNet::UseTestContent("Input");
		// One portal of zone 1 away from the start, with its crystal.
		FFileHelper::SaveStringToFile(
			R"({"portals":[{"id":901,"name":"Test Gate","zone":1,"area":[2000,-500,3000,500],"focus":[2800,0,100],)"
			R"("to":[{"id":902,"fee":0,"level":0}]},{"id":902,"name":"Back","zone":1,"area":[-3000,-500,-2000,500],)"
			R"("focus":[-2800,0,100],"to":[{"id":901,"fee":0,"level":0}]}]})",
			FPaths::Combine(FPaths::ProjectContentDir(), "Rules", "Portals.json"));
		VormekProcessTables::ResetAll();
		Worlds = std::make_unique<ItemNet::FWorlds>();
		Client = Worlds->AddClient();
		Viewport = NewObject<UGameViewportClient>(Client, UVormekGameViewportClient::StaticClass());
		Viewport->Init(Client);
		ASSERT_TRUE(Worlds->StepUntil([&] { return Worlds->ServerCharacter(Client) && Hud(); }));
		Server = Worlds->ServerCharacter(Client);
		Own = ItemNet::FWorlds::OwnCharacter(Client);
		Viewport->SetViewportSize(FVector2D(1280.0, 720.0));
		// On the floor, facing +X with the camera behind.
		Server->SetActorLocation(FVector(0.0, 0.0, 100.0), false, nullptr, ETeleportType::TeleportPhysics);
		ASSERT_TRUE(Worlds->StepUntil([&] { return std::abs(Own->GetActorLocation().Z - 90.0) < 5.0; }));
		Controller()->SetControlRotation(FRotator(-15.0, 0.0, 0.0));
		Worlds->Step(10);
		Here = Server->GetActorLocation();
	}

	void TearDown() override
	{
		Worlds.reset();
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}

	APlayerController* Controller() const { return ItemNet::FWorlds::LocalController(Client); }
	AVormekHUD* Hud() const { return Controller() ? Controller()->GetHUD<AVormekHUD>() : nullptr; }

	// Events enter as the player's window sends them: through the widget layer to the viewport.
	void Key(const FKey& Pressed, int32 HeldFrames = 1)
	{
		FSlateApplication::Get().ProcessKeyDownEvent(*Viewport, Pressed);
		Worlds->Step(HeldFrames);
		FSlateApplication::Get().ProcessKeyUpEvent(*Viewport, Pressed);
		Worlds->Step();
	}

	void Type(const std::string& Text)
	{
		for (const char Character : Text)
		{
			FSlateApplication::Get().ProcessKeyCharEvent(*Viewport, char32_t(Character));
		}
	}

	// A left click where the client sees World.
	void ClickAt(const FVector& World)
	{
		FVector2D Screen;
		ASSERT_TRUE(Controller()->ProjectWorldLocationToScreen(World, Screen));
		FSlateApplication::Get().ProcessMouseButtonDownEvent(*Viewport, Screen);
		Worlds->Step();
		FSlateApplication::Get().ProcessMouseButtonUpEvent(*Viewport, Screen);
		Worlds->Step();
	}

	// A right press at a screen point.
	void RightClickAt(const FVector2D& Screen)
	{
		FSlateApplication::Get().ProcessMouseButtonDownEvent(*Viewport, Screen, EKeys::RightMouseButton);
		Worlds->Step();
		FSlateApplication::Get().ProcessMouseButtonUpEvent(*Viewport, Screen, EKeys::RightMouseButton);
		Worlds->Step();
	}

	// One frame of the client's HUD, so that its windows record where they lie.
	void DrawFrame()
	{
		Recorder.Reset();
		Canvas.Init(1280, 720, &Recorder);
		Hud()->PostRender(&Canvas);
	}

	AVormekMonster* SpawnMonster(const FVector& Where)
	{
		AVormekMonster* Monster = Worlds->ServerWorld->SpawnActor<AVormekMonster>(Where, FRotator::ZeroRotator);
		Monster->MonsterId = 2001;
		Monster->Vitals = {1000, 1000};
		Monster->Leg.From = Monster->Leg.To = Where;
		Monster->SpawnPoint = {Where.X, Where.Y, 500.0};
		return Monster;
	}

	std::unique_ptr<ItemNet::FWorlds> Worlds;
	UGameInstance* Client = nullptr;
	UGameViewportClient* Viewport = nullptr;
	AVormekCharacter* Server = nullptr;
	AVormekCharacter* Own = nullptr;
	FVector Here;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
};
} // namespace

TEST_F(FCharacterInputNetTest, KeysWalkTargetTheNearestMonsterAndAttackItAfterWalkingIntoReach)
{
	Key(EKeys::W, 30);
	Worlds->Step(10);
	EXPECT_GT(Server->GetActorLocation().X - Here.X, 100.0) << "W walks along the camera's forward axis";
	EXPECT_NEAR(Server->GetActorLocation().Y, Here.Y, 5.0);

	const FVector Start = Server->GetActorLocation();
	AVormekMonster* Near = SpawnMonster(Start + FVector(700.0, 0.0, 0.0));
	AVormekMonster* Far = SpawnMonster(Start + FVector(1500.0, 300.0, 0.0));
	ASSERT_TRUE(Worlds->StepUntil([&] { return Worlds->CopyOf(Client, Near) && Worlds->CopyOf(Client, Far); }));

	Key(EKeys::E);
	EXPECT_EQ(Own->SelectedTarget.Get(), Worlds->CopyOf(Client, Near)) << "E picks the nearest first";
	EXPECT_TRUE(Worlds->StepUntil([&] { return Server->bWeaponDrawn; }));
	EXPECT_FALSE(Server->AttackTarget.Get()) << "targeting alone starts no attack";
	Key(EKeys::E);
	EXPECT_EQ(Own->SelectedTarget.Get(), Worlds->CopyOf(Client, Far));
	Key(EKeys::E);
	EXPECT_EQ(Own->SelectedTarget.Get(), Worlds->CopyOf(Client, Near)) << "and wraps";

	const uint8 Swings = Server->AttackCount;
	Key(EKeys::R);
	ASSERT_TRUE(Worlds->StepUntil([&] { return Server->AttackTarget.Get() == Near; }));
	// The approach walks the character within its reach, where the server swings.
	ASSERT_TRUE(Worlds->StepUntil([&] { return Server->AttackCount != Swings; }, 30 * 6));
	EXPECT_LT(Horizontal(Server->GetActorLocation(), Near->GetActorLocation()), 260.0);

	// Walking ends the attack.
	Key(EKeys::S, 3);
	EXPECT_TRUE(Worlds->StepUntil([&] { return !Server->AttackTarget.Get(); }));
	EXPECT_FALSE(Own->bAttackRequested);
}

TEST_F(FCharacterInputNetTest, ClicksAttackAMonsterPickUpAnItemAndWalkToTheGroundUntilAWallBlocksTheWay)
{
	AVormekMonster* Monster = SpawnMonster(Here + FVector(600.0, -200.0, 0.0));
	ASSERT_TRUE(Worlds->StepUntil([&] { return Worlds->CopyOf(Client, Monster); }));
	ClickAt(Worlds->CopyOf(Client, Monster)->GetActorLocation() + FVector(0.0, 0.0, 35.0));
	EXPECT_EQ(Own->SelectedTarget.Get(), Worlds->CopyOf(Client, Monster));
	ASSERT_TRUE(Worlds->StepUntil([&] { return Server->AttackTarget.Get() == Monster; }));
	Monster->Destroy();
	ASSERT_TRUE(Worlds->StepUntil([&] { return !Server->AttackTarget.Get() && !Own->bAttackRequested; }));

	const FVector Spot = Server->GetActorLocation();
	AVormekDroppedItem* Item =
		VormekItems::SpawnDroppedItem(Worlds->ServerWorld, Spot + FVector(140.0, 0.0, -80.0), 7101, 3);
	ASSERT_TRUE(Item);
	ASSERT_TRUE(Worlds->StepUntil([&] { return Worlds->CopyOf(Client, Item); }));
	ClickAt(Worlds->CopyOf(Client, Item)->GetActorLocation());
	ASSERT_TRUE(Worlds->StepUntil([&] { return Server->GetInventorySlots().size() == 1; }));
	EXPECT_EQ(Server->GetInventorySlots()[0].ItemId, 7101);
	EXPECT_FALSE(Own->bMoveActive) << "an item within 150 is reached at once";

	// The floor's top is at Z 0.
	const FVector Ground = Spot + FVector(300.0, 200.0, -Spot.Z);
	ClickAt(Ground);
	EXPECT_TRUE(Own->bMoveActive);
	EXPECT_NEAR(Own->MoveGoal.X, Ground.X, 2.0);
	EXPECT_NEAR(Own->MoveGoal.Y, Ground.Y, 2.0);
	ASSERT_TRUE(Worlds->StepUntil([&] { return !Own->bMoveActive; }, 30 * 5));
	Worlds->Step(10);
	EXPECT_LE(Horizontal(Server->GetActorLocation(), Ground), 70.0);

	// A low wall across the way to the next point: the walk slides along it, then gives up.
	const FVector Next = Server->GetActorLocation() + FVector(300.0, 500.0, 0.0);
	const FVector WallPlace(Next.X, Next.Y - 250.0, 50.0);
	Worlds->ServerWorld->SpawnActor<AInputTestWall>(WallPlace, FRotator::ZeroRotator);
	Client->GetWorld()->SpawnActor<AInputTestWall>(WallPlace, FRotator::ZeroRotator);
	ClickAt(FVector(Next.X, Next.Y, 0.0));
	ASSERT_TRUE(Own->bMoveActive);
	ASSERT_TRUE(Worlds->StepUntil([&] { return !Own->bMoveActive; }, 30 * 10));
	EXPECT_LT(Server->GetActorLocation().Y, WallPlace.Y) << "never through the wall";
	ASSERT_FALSE(Hud()->MessageLog.empty());
	EXPECT_EQ(Hud()->MessageLog.back().Text, "Caminho bloqueado");
}

TEST_F(FCharacterInputNetTest, TheChatLineHasTheKeysWhileOpenAndTheWheelZoomsTheCamera)
{
	Key(EKeys::Enter);
	ASSERT_TRUE(Hud()->bChatInputOpen);
	// Every key goes to the line: I types "i" and opens no inventory, W walks nowhere.
	const FVector Start = Server->GetActorLocation();
	Key(EKeys::I);
	Type("oi");
	Key(EKeys::W, 10);
	Type("e");
	EXPECT_FALSE(Hud()->MainWindow.has_value());
	EXPECT_EQ(Hud()->ChatInputText, "oie");
	Key(EKeys::BackSpace);
	Type(std::string("\x7f\x01", 2));
	EXPECT_EQ(Hud()->ChatInputText, "oi");
	Key(EKeys::Enter);
	EXPECT_FALSE(Hud()->bChatInputOpen);
	// The server says the line to the zone, the speaker included.
	ASSERT_TRUE(Worlds->StepUntil(
		[&] { return !Hud()->MessageLog.empty() && Str::EndsWith(Hud()->MessageLog.back().Text, "oi"); }));
	EXPECT_LT(Horizontal(Server->GetActorLocation(), Start), 1.0);

	// No NPC window is open, so the wheel zooms: 75 per notch, closer for a step up.
	Viewport->InputKey(EKeys::MouseScrollUp, IE_Pressed);
	EXPECT_DOUBLE_EQ(Own->CameraDistance, 375.0);
	Viewport->InputKey(EKeys::MouseScrollDown, IE_Pressed);
	Viewport->InputKey(EKeys::MouseScrollDown, IE_Pressed);
	EXPECT_DOUBLE_EQ(Own->CameraDistance, 525.0);
}

TEST_F(FCharacterInputNetTest, AClickOnTheCrystalOfThePortalTheCharacterStandsInOpensItsList)
{
	const FVector Crystal(2800.0, 0.0, 100.0);
	FVector2D OnCrystal;
	ASSERT_TRUE(Controller()->ProjectWorldLocationToScreen(Crystal, OnCrystal));
	// Outside the portal the crystal is only ground to walk to.
	ClickAt(Crystal);
	EXPECT_EQ(Hud()->TeleportPortalId, 0);
	EXPECT_TRUE(Own->bMoveActive);
	// A walking key ends the click's walk.
	Key(EKeys::S);
	EXPECT_FALSE(Own->bMoveActive);

	Server->SetActorLocation(FVector(2200.0, 0.0, 100.0), false, nullptr, ETeleportType::TeleportPhysics);
	ASSERT_TRUE(Worlds->StepUntil([&] { return Own->GetActorLocation().X > 2150.0; }));
	Controller()->SetControlRotation(FRotator(-15.0, 0.0, 0.0));
	Worlds->Step(3);
	ClickAt(Crystal);
	EXPECT_EQ(Hud()->TeleportPortalId, 901);
	EXPECT_FALSE(Own->bMoveActive) << "the HUD took the click";
}

TEST_F(FCharacterInputNetTest, RightPressesOnTheInventoryEquipABagItemAndTakeItOffAgain)
{
	Server->Inventory->AddSlotEntry(ItemNet::Entry(0, 0, 4001));
	ASSERT_TRUE(Worlds->StepUntil([&] { return Own->GetInventorySlots().size() == 1; }));
	Key(EKeys::I);
	ASSERT_EQ(Hud()->MainWindow, std::optional<uint8>(32));
	DrawFrame();
	const FVector2D Origin(Hud()->MainWindowRect.X, Hud()->MainWindowRect.Y);
	const auto WornSword = [&]
	{
		const std::vector<FVormekInventorySlot>& Slots = Server->GetInventorySlots();
		return Slots.size() == 1 && Slots[0].Container == 1 && Slots[0].Slot == 6;
	};

	const FVector2D OnCell = Origin + VormekHUD::GetBagCellPosition(0) + FVector2D(10.0, 10.0);
	FSlateApplication::Get().ProcessMouseButtonDownEvent(*Viewport, OnCell, EKeys::RightMouseButton);
	EXPECT_TRUE(Own->bRightClickOnHud) << "the camera does not turn while a press on the HUD is held";
	FSlateApplication::Get().ProcessMouseButtonUpEvent(*Viewport, OnCell, EKeys::RightMouseButton);
	EXPECT_FALSE(Own->bRightClickOnHud);
	ASSERT_TRUE(Worlds->StepUntil(WornSword));

	RightClickAt(Origin + VormekHUD::GetEquipSlotPosition(6) + FVector2D(10.0, 10.0));
	ASSERT_TRUE(Worlds->StepUntil([&] { return !WornSword() && Server->GetInventorySlots()[0].Container == 0; }));

	// A right press on the world sends nothing.
	RightClickAt(FVector2D(400.0, 500.0));
	Worlds->Step(5);
	EXPECT_EQ(Server->GetInventorySlots()[0].Container, 0);
}
