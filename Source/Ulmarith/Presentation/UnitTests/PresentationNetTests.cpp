// The character's look on a client that only receives replication, with the shipped rigs and
// catalogs: the rig and clips of its tribe, a skill cast (facing, clip, effect actors, voice and
// effect sounds), the held weapon and armor, and the wings of the speed buff.
#include "Character/VormekCharacter.h"
#include "Framework/UnitTests/LoopbackZone.h"
#include "Items/VormekInventoryComponent.h"
#include "Presentation/VormekSkillFx.h"
#include "World/VormekMonster.h"

#include "Assets/AssetTypes.h"
#include "Audio/Audio.h"
#include "Core/Str.h"
#include "GameFramework/MeshComponents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int32 Asura = 1;

std::vector<AVormekSkillFxActor*> EffectsOf(UWorld* World, const AActor* Caster)
{
	std::vector<AVormekSkillFxActor*> Found;
	for (TActorIterator<AVormekSkillFxActor> It(World); It; ++It)
	{
		if (!It->bModelMode && It->Caster.Get() == Caster)
		{
			Found.push_back(*It);
		}
	}
	return Found;
}

// A server character of the tribe, replicated to both clients.
struct FPresentationZone : VormekTest::FLoopbackZone
{
	explicit FPresentationZone(int32 Face = 0, int32 Hair = 0)
	{
		Owner = AddClient();
		Observer = AddClient();
		Caster = Joined(Owner);
		EXPECT_TRUE(Joined(Observer));
		if (Caster)
		{
			Caster->Attributes.Face = Face;
			Caster->Attributes.Hair = Hair;
			Caster->ClassId = Asura;
			Caster->OnRep_ClassId();
			Caster->ForceNetUpdate();
		}
	}

	AVormekCharacter* Joined(UGameInstance* Client)
	{
		EXPECT_TRUE(StepUntil([&] { return OwnCharacter(Client) != nullptr; }));
		return ServerCharacter(Client);
	}

	UGameInstance* Owner = nullptr;
	UGameInstance* Observer = nullptr;
	AVormekCharacter* Caster = nullptr;
};
} // namespace

TEST(PresentationNet, AReplicatedCastFacesItsTargetPlaysTheSkillClipAndShowsAndSoundsItsEffects)
{
	FPresentationZone Zone;
	ASSERT_TRUE(Zone.Caster);
	FAudioDevice Device;
	UWorld* ObserverWorld = Zone.Observer->GetWorld();
	ObserverWorld->AudioDevice = &Device;
	AVormekCharacter* Seen = nullptr;
	ASSERT_TRUE(Zone.StepUntil(
		[&]
		{
			Seen = Zone.CopyOf(Zone.Observer, Zone.Caster);
			return Seen && Seen->ClassId == Asura && Seen->GetMesh()->GetSkeletalMeshAsset();
		}));
	// The tribe's rig and base clips arrive with the class alone.
	EXPECT_TRUE(Str::EndsWith(Seen->GetMesh()->GetSkeletalMeshAsset()->GetName(), "SK_PC_Asura"));
	ASSERT_TRUE(Seen->StandClip && Seen->DieClip && Seen->AttackClip);
	Zone.Step(2);
	EXPECT_EQ(Seen->GetMesh()->GetPlayingAnimation(), Seen->StandClip);

	AVormekMonster* Monster = Zone.ServerWorld->SpawnActor<AVormekMonster>(
		Zone.Caster->GetActorLocation() + FVector(0.0, 600.0, 0.0), FRotator::ZeroRotator);
	Monster->Vitals = {1000, 1000};
	Monster->Leg.From = Monster->Leg.To = Monster->GetActorLocation();
	Zone.Step(3);
	Zone.Caster->SkillTarget = Monster;
	Zone.Caster->SkillCast = FIntVector(Zone.Caster->SkillCast.X + 1, 3162, 1);
	Zone.Caster->OnRep_SkillCast();
	Zone.Caster->ForceNetUpdate();
	ASSERT_TRUE(Zone.StepUntil([&] { return Seen->SkillCast.Y == 3162; }));

	// The dedicated server shows nothing.
	EXPECT_TRUE(EffectsOf(Zone.ServerWorld, Zone.Caster).empty());
	EXPECT_NEAR(Seen->GetActorRotation().Yaw, 90.0, 0.01);
	UAnimSequence* Playing = Seen->GetMesh()->GetPlayingAnimation();
	ASSERT_TRUE(Playing);
	EXPECT_TRUE(Str::EndsWith(Playing->GetName(), "SPRA1")) << Playing->GetName();
	EXPECT_GT(Seen->SkillPoseEndsAt, ObserverWorld->GetTimeSeconds());
	// The ready effect sits on the caster at once; its voice and its own sound play at the caster.
	const std::vector<AVormekSkillFxActor*> Ready = EffectsOf(ObserverWorld, Seen);
	ASSERT_EQ(Ready.size(), 1u);
	EXPECT_EQ(Ready[0]->Where, 0);
	EXPECT_GT(Ready[0]->Mesh->GetNumSections(), 0);
	ASSERT_GE(Device.GetPlays().size(), 2u);
	EXPECT_EQ(Device.GetPlays()[0].SoundGroup, SOUNDGROUP_Voice);
	EXPECT_EQ(Device.GetPlays()[1].SoundGroup, SOUNDGROUP_Effects);
	EXPECT_LT(FVector::Dist(Device.GetPlays()[0].Location, Seen->GetActorLocation()), 50.0);

	// Then the bolt flies to the monster and the ring lands under it, and each ends in its time.
	AVormekMonster* SeenMonster = Zone.CopyOf(Zone.Observer, Monster);
	bool bFollow = false;
	bool bImpact = false;
	for (int32 Frame = 0; Frame < 90; ++Frame)
	{
		Zone.Step();
		for (AVormekSkillFxActor* Effect : EffectsOf(ObserverWorld, Seen))
		{
			bFollow |= Effect->Where == 1 && Effect->Target.Get() == SeenMonster;
			bImpact |= Effect->Where == 2 && Effect->Target.Get() == SeenMonster;
		}
	}
	EXPECT_TRUE(bFollow);
	EXPECT_TRUE(bImpact);
	EXPECT_TRUE(EffectsOf(ObserverWorld, Seen).empty());
	EXPECT_GE(Device.GetPlays().size(), 3u);
	ObserverWorld->AudioDevice = nullptr;
}

TEST(PresentationNet, EquipmentShowsTheWeaponAndArmorOnOtherClientsAndDrawingMovesTheWeapon)
{
	FPresentationZone Zone;
	ASSERT_TRUE(Zone.Caster);
	AVormekCharacter* Seen = nullptr;
	ASSERT_TRUE(Zone.StepUntil(
		[&]
		{
			Seen = Zone.CopyOf(Zone.Observer, Zone.Caster);
			return Seen && Seen->ClassId == Asura;
		}));
	USkeletalMeshComponent* Body = Seen->GetMesh();
	const int32 Up = Body->GetMaterialIndex(FName("M_SK_PC_Asura_0_up"));
	const int32 Chest = Body->GetMaterialIndex(FName("A_SK_PC_Asura_7_PC_Asura_TypeA_Chest"));
	ASSERT_TRUE(Up >= 0 && Chest >= 0);
	Zone.Step(2);
	EXPECT_TRUE(Body->IsMaterialSectionShown(Up, 0));
	EXPECT_FALSE(Body->IsMaterialSectionShown(Chest, 0));
	EXPECT_TRUE(Seen->HeldMeshes.empty());

	// A two-handed sword and the Chori armor.
	Zone.Caster->Inventory->ReplaceSlots(
		{{1, int32(EVormekEquipSlot::Weapon), 4102, 1, "{}"}, {1, int32(EVormekEquipSlot::Body), 5001, 1, "{}"}});
	Zone.Caster->RecomputeEquipmentStats();
	EXPECT_EQ(Zone.Caster->HeldItems, (std::vector<int32>{5001, 4102}));
	ASSERT_TRUE(Zone.StepUntil([&] { return Seen->HeldItems.size() == 2; }));
	EXPECT_FALSE(Body->IsMaterialSectionShown(Up, 0));
	EXPECT_TRUE(Body->IsMaterialSectionShown(Chest, 0));
	// The chest part wears its own texture.
	UTexture* ChestTexture = nullptr;
	const UMaterialInterface* ChestMaterial = Body->GetMaterial(Chest);
	EXPECT_TRUE(ChestMaterial && ChestMaterial->IsA(UMaterialInstanceDynamic::StaticClass()) &&
		ChestMaterial->GetTextureParameterValue(FName("BaseColorTexture"), ChestTexture) && ChestTexture);
	ASSERT_EQ(Seen->HeldMeshes.size(), 1u);
	EXPECT_EQ(Seen->HeldMeshes[0]->GetAttachParent(), Body);
	EXPECT_EQ(Seen->HeldMeshes[0]->GetAttachSocketName(), FName("R_Wrist"));
	EXPECT_GT(Seen->HeldMeshes[0]->GetNumSections(), 0);
	EXPECT_TRUE(Seen->AttackClip && Str::EndsWith(Seen->AttackClip->GetName(), "A2H"));
	EXPECT_TRUE(Seen->CombatStandClip && Str::EndsWith(Seen->CombatStandClip->GetName(), "C2S"));

	// Drawing rebuilds the one weapon mesh; the stance clips take over the locomotion.
	Zone.Caster->bWeaponDrawn = true;
	Zone.Caster->ForceNetUpdate();
	ASSERT_TRUE(Zone.StepUntil([&] { return Seen->bWeaponDrawn; }));
	Zone.Step(2);
	EXPECT_EQ(Seen->HeldMeshes.size(), 1u);
	EXPECT_EQ(Body->GetPlayingAnimation(), Seen->CombatStandClip);
}

TEST(PresentationNet, TheOwnerSeesWingsOnTheCollarWhileTheSpeedBuffLasts)
{
	FPresentationZone Zone;
	ASSERT_TRUE(Zone.Caster);
	AVormekCharacter* Mine = nullptr;
	ASSERT_TRUE(Zone.StepUntil(
		[&]
		{
			Mine = VormekTest::FLoopbackZone::OwnCharacter(Zone.Owner);
			return Mine && Mine->ClassId == Asura;
		}));
	Zone.Caster->ApplySpeedBuff(5, 1000, 3121);
	// No wings on a dedicated server.
	EXPECT_FALSE(Zone.Caster->WingActor.Get());
	ASSERT_TRUE(Zone.StepUntil([&] { return Mine->WingActor.Get() != nullptr; }));
	const AVormekSkillFxActor* Wings = Cast<AVormekSkillFxActor>(Mine->WingActor.Get());
	ASSERT_TRUE(Wings);
	EXPECT_TRUE(Wings->bModelMode && Wings->bFollowSocket);
	EXPECT_EQ(Wings->FollowComponent.Get(), Mine->GetMesh());
	EXPECT_EQ(Wings->ModelMeshMirror->GetRelativeScale3D().X, -Wings->ModelMesh->GetRelativeScale3D().X);
	EXPECT_TRUE(Wings->ModelMesh->IsVisible());
	FTransform Frame;
	EXPECT_TRUE(Mine->GetWingFrame(0.8f, Frame));
	// They go where the character goes, riding on the collar as the clip moves it.
	auto Collar = [&]
	{
		return Mine->GetMesh()->GetSocketLocation(FName("Collar"));
	};
	const FVector Offset = Wings->ModelMesh->GetComponentLocation() - Collar();
	const FVector Before = Mine->GetActorLocation();
	Zone.Caster->SetActorLocation(Zone.Caster->GetActorLocation() + FVector(300.0, 0.0, 0.0));
	Zone.Caster->ForceNetUpdate();
	ASSERT_TRUE(Zone.StepUntil([&] { return FVector::Dist2D(Mine->GetActorLocation(), Before) > 250.0; }, 60));
	Zone.Step();
	EXPECT_TRUE((Wings->ModelMesh->GetComponentLocation() - Collar()).Equals(Offset, 1e-3));
	// The other client does not know the buff's skill and shows none.
	AVormekCharacter* Seen = Zone.CopyOf(Zone.Observer, Zone.Caster);
	ASSERT_TRUE(Seen);
	EXPECT_FALSE(Seen->WingActor.Get());

	ASSERT_TRUE(Zone.StepUntil([&] { return Mine->SpeedBuff == 0; }, 90));
	Zone.Step();
	EXPECT_FALSE(Mine->WingActor.Get());
	EXPECT_TRUE(Wings->IsActorBeingDestroyed());
	EXPECT_FALSE(Mine->GetWingFrame(0.8f, Frame));
}

TEST(PresentationNet, TheOwnerSeesItsChosenFaceAndHairWhileOthersSeeTheTribesDefaults)
{
	FPresentationZone Zone(3, 2);
	ASSERT_TRUE(Zone.Caster);
	AVormekCharacter* Mine = nullptr;
	AVormekCharacter* Seen = nullptr;
	ASSERT_TRUE(Zone.StepUntil(
		[&]
		{
			Mine = VormekTest::FLoopbackZone::OwnCharacter(Zone.Owner);
			Seen = Zone.CopyOf(Zone.Observer, Zone.Caster);
			return Mine && Seen && Mine->ClassId == Asura && Seen->ClassId == Asura;
		}));
	const auto Material = [](const AVormekCharacter* Character, const char* Slot)
	{
		const USkeletalMeshComponent* Body = Character->GetMesh();
		const UMaterialInterface* Found = Body->GetMaterial(Body->GetMaterialIndex(FName(Slot)));
		return Found ? Found->GetName() : std::string();
	};
	EXPECT_EQ(Material(Mine, "F_SK_PC_Asura_5_face"), "MI_Asura_Face_03");
	EXPECT_EQ(Material(Mine, "H_SK_PC_Asura_6_hair"), "MI_Asura_Hair_02");
	// Attributes go to the owner only: the other client dresses the tribe's default face and hair.
	EXPECT_EQ(Material(Seen, "F_SK_PC_Asura_5_face"), "MI_Asura_Face_02");
	EXPECT_EQ(Material(Seen, "H_SK_PC_Asura_6_hair"), "MI_Asura_Hair_01");
}
