// What a restore takes from a state and what the next save gives back: the stats object's own
// members, the attribute fallback and the arrival of a character from another zone.
#include "Character/VormekAttributes.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "Items/VormekInventory.h"
#include "World/VormekPortals.h"
#include "World/VormekZoneGround.h"

#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/LogCapture.h"
#include "Core/Str.h"
#include "GameFramework/Engine.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Stands in for a zone's ground so that a restore can learn which zone it runs in. A test assigns
// Zone after spawning it; the terrain and the grid stay as their default constructors leave them.
class ATestZoneGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(ATestZoneGround, AActor)

public:
	int32 Zone = 0;
	int32 GetGroundZoneId() const override { return Zone; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }

private:
	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

// Gives each test its own game instance and world, so pawns and grounds spawned by one test are
// gone before the next. The engine object is different: it is made by the first test that finds
// none and then shared.
class CharacterRestoreTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!GEngine)
		{
			CreateEngineObject();
		}
		// The root flag keeps the instance alive through garbage collection, since the fixture
		// holds it only by a plain pointer.
		Instance =
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Instance->InitializeStandalone(FName("Zone"));
		World = Instance->GetWorld();
	}

	void TearDown() override
	{
		Instance->Shutdown();
		// The instance must leave the root set before the collection below, because a rooted
		// object would survive it.
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
	}

	// A fresh pawn restored from State as character 5; null when the restore is refused.
	AVormekCharacter* Restore(const FVormekCharacterSaveRequest& State, int32 ArrivalPortal = 0)
	{
		AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
		// Set before the snapshot is applied, because applying it reads the portal and resets the
		// field to 0.
		Character->ArrivalPortalId = ArrivalPortal;
		// Both steps get the same id, 5, which the portal test also expects in its log line. A
		// refusal by the first step skips the second.
		const bool bRestored = Character->BeginCharacterRestore(5) && Character->ApplyRestoredSnapshot(5, State);
		return bRestored ? Character : nullptr;
	}

	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
};
} // namespace

TEST_F(CharacterRestoreTest, StorageMoneyNamesAndTheBagExpansionSurviveASaveAndARestore)
{
	AVormekCharacter* First = Restore(FVormekCharacterSaveRequest());
	ASSERT_TRUE(First);
	const int64 Now = FDateTime::UtcNow().ToUnixTimestamp();
	// This is 2^53 + 1, the smallest positive whole number a double cannot hold. A detour through
	// floating point on the way out or back would give ...992 and fail the checks below.
	First->StorageGold = 9007199254740993;
	First->AshramName = "Lotus";
	First->UnionName = "Aurora";
	// One hour ahead, so the expansion still runs when the capacity is asked for with the same
	// Now.
	First->ItemState.BagUntilUnix = Now + 3600;
	FVormekCharacterSaveRequest Saved;
	ASSERT_TRUE(First->BuildSaveRequest(Saved));
	// The class and the name are not part of a save.
	EXPECT_EQ(Saved.ClassId, 0);
	EXPECT_TRUE(Saved.Name.empty());
	// Looks at the stored text itself, so an error in writing shows up here and is not mistaken
	// for one in reading.
	EXPECT_TRUE(Str::Contains(Saved.StatsJson, R"("sg":9007199254740993)", ESearchCase::CaseSensitive))
		<< Saved.StatsJson;

	AVormekCharacter* Second = Restore(Saved);
	ASSERT_TRUE(Second);
	EXPECT_EQ(Second->StorageGold, 9007199254740993);
	EXPECT_EQ(Second->AshramName, "Lotus");
	EXPECT_EQ(Second->UnionName, "Aurora");
	EXPECT_EQ(Second->ItemState.BagUntilUnix, Now + 3600);
	EXPECT_EQ(VormekItems::GetBagCapacity(Second->ItemState, Now), VormekItems::ExpandedBagPlaces);

	// Nothing stored, nothing written: a later restore starts from empty names and no money.
	Second->StorageGold = 0;
	Second->AshramName.clear();
	Second->UnionName.clear();
	// Saved still holds the first save, with its "sg" and "ash" keys. The build has to replace
	// StatsJson as a whole for the two checks below to pass.
	ASSERT_TRUE(Second->BuildSaveRequest(Saved));
	EXPECT_FALSE(Str::Contains(Saved.StatsJson, "\"sg\"")) << Saved.StatsJson;
	EXPECT_FALSE(Str::Contains(Saved.StatsJson, "\"ash\"")) << Saved.StatsJson;
	// Another fresh pawn, so the zero and the empty name come from the missing keys and not from
	// values Second was given.
	AVormekCharacter* Third = Restore(Saved);
	ASSERT_TRUE(Third);
	EXPECT_EQ(Third->StorageGold, 0);
	EXPECT_TRUE(Third->AshramName.empty());
}

TEST_F(CharacterRestoreTest, MissingOrRefusedStatsGiveTheTribesBaseSheet)
{
	const struct
	{
		const char* What;
		const char* Stats;
		// The Muscle expected after the restore. The first two cases fall back to the base sheet's
		// 10; only the third keeps its stored 15.
		int32 Muscle;
	} Cases[] = {
		{"no stats", "", 10},
		{"a negative attribute", R"({"m":-5})", 10},
		{"stored stats", R"({"m":15,"n":14,"h":10,"s":6,"p":0})", 15},
	};
	const FVormekAttributes Base = MakeBaseAttributes(2);
	for (const auto& Case : Cases)
	{
		FVormekCharacterSaveRequest State;
		State.ClassId = 2;
		State.Level = 3;
		State.Prana = 40;
		State.Gold = 7;
		State.StatsJson = Case.Stats;
		// State leaves the life at its default, which the restore has to treat as unknown and
		// replace by the maximum.
		AVormekCharacter* Character = Restore(State);
		ASSERT_TRUE(Character) << Case.What;
		EXPECT_EQ(Character->ClassId, 2) << Case.What;
		EXPECT_EQ(Character->Attributes.Muscle, Case.Muscle) << Case.What;
		EXPECT_EQ(Character->Attributes.Nerve, Base.Nerve) << Case.What;
		EXPECT_EQ(Character->Attributes.Spirit, Base.Spirit) << Case.What;
		EXPECT_EQ(Character->Attributes.Face, 0) << Case.What;
		// Level 3 has 5 + 5 points beyond the base sheet and its 7.
		const FVormekAttributes& Sheet = Character->Attributes;
		// Only the total is compared, because the stored case has spent points the base cases
		// still hold. With the same Heart, a Muscle of 15 instead of 10 must come with five fewer
		// FreePoints.
		EXPECT_EQ(Sheet.Muscle + Sheet.Nerve + Sheet.Heart + Sheet.Spirit + Sheet.FreePoints,
			Base.Muscle + Base.Nerve + Base.Heart + Base.Spirit + 7 + 10)
			<< Case.What;
		// Full life for an unknown stored life.
		EXPECT_EQ(Character->Vitals.Health, Character->Vitals.MaxHealth) << Case.What;
	}
}

TEST_F(CharacterRestoreTest, ACharacterFromAnotherZoneArrivesAtItsPortalOrAtTheMapOrigin)
{
	const FVormekPortalCatalog& Catalog = VormekPortals::GetPortalCatalog();
	ASSERT_FALSE(Catalog.Portals.empty());
	// Takes whichever portal comes first in the catalog, so the test depends on no particular id
	// or place.
	const FVormekPortalDef& Portal = Catalog.Portals.front();
	ATestZoneGround* Ground = World->SpawnActor<ATestZoneGround>();
	// The ground has to stand in the world with its zone set before any restore, since the pawn
	// takes its new ZoneId from it.
	Ground->Zone = Portal.Zone;
	FVormekCharacterSaveRequest State;
	// Any id other than the ground's makes the character a newcomer. The stored point below
	// belongs to the other zone and must then be ignored.
	State.ZoneId = Portal.Zone + 1;
	State.X = 5000.0;
	State.Y = -6000.0;

	// Opened before the restores, so that the arrival lines of both are captured.
	FScopedLogCapture Log;
	AVormekCharacter* AtPortal = Restore(State, Portal.Id);
	ASSERT_TRUE(AtPortal);
	EXPECT_EQ(AtPortal->ZoneId, Portal.Zone);
	EXPECT_NEAR(AtPortal->GetActorLocation().X, Portal.Area.GetCenter().X, 1e-6);
	EXPECT_NEAR(AtPortal->GetActorLocation().Y, Portal.Area.GetCenter().Y, 1e-6);
	// The portal is used up by the arrival, so it cannot move the character a second time.
	EXPECT_EQ(AtPortal->ArrivalPortalId, 0);

	// No portal of this zone may have the id 999999. The arrival then falls back to the map spawn,
	// which is (0, 0) for the default terrain of this ground.
	AVormekCharacter* Unknown = Restore(State, 999999);
	ASSERT_TRUE(Unknown);
	EXPECT_EQ(Unknown->ZoneId, Portal.Zone);
	EXPECT_NEAR(Unknown->GetActorLocation().X, 0.0, 1e-6);
	EXPECT_NEAR(Unknown->GetActorLocation().Y, 0.0, 1e-6);
	const std::vector<std::string> Lines = Log.Messages();
	EXPECT_NE(std::find(Lines.begin(), Lines.end(),
				  Printf("Vormek portals: character 5 arrives at portal %d in zone %d", Portal.Id, Portal.Zone)),
		Lines.end());
	EXPECT_NE(std::find(Lines.begin(), Lines.end(),
				  Printf("Vormek portals: arrival portal 999999 is not in zone %d; using the map spawn", Portal.Zone)),
		Lines.end());

	// In its own zone the stored point stands.
	State.ZoneId = Portal.Zone;
	// The portal id is passed here too, which shows that a matching zone takes precedence over an
	// arrival portal.
	AVormekCharacter* AtHome = Restore(State, Portal.Id);
	ASSERT_TRUE(AtHome);
	EXPECT_NEAR(AtHome->GetActorLocation().X, 5000.0, 1e-6);
	EXPECT_NEAR(AtHome->GetActorLocation().Y, -6000.0, 1e-6);
}
