// The player character's look on every machine, driven by its replicated state: the tribe's rig
// and clips, armor, face and hair, the held weapons and stance clips, the skill cast's animation
// phases, voice and effect cues, and the wings of the speed buff.
#include "Character/VormekCharacter.h"
#include "Framework/VormekTribes.h"
#include "Framework/VormekTypes.h"
#include "Items/VormekItemTexts.h"
#include "Items/VormekItems.h"
#include "Presentation/VormekArmor.h"
#include "Presentation/VormekCharacterLook.h"
#include "Presentation/VormekCharacterRigs.h"
#include "Presentation/VormekSkillAnimations.h"
#include "Presentation/VormekSkillAudio.h"
#include "Presentation/VormekSkillEffects.h"
#include "Presentation/VormekSkillFx.h"
#include "Presentation/VormekWeapons.h"
#include "Presentation/VormekWings.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"

#include "Assets/AssetLoading.h"
#include "Canvas/ImageUtils.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/TimerManager.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
// Returns null for an empty path or a missing clip without a warning, because callers try one name
// and then fall back to another.
UAnimSequence* LoadClip(const std::string& Path)
{
	return Path.empty() ? nullptr : LoadObject<UAnimSequence>(nullptr, Path, nullptr, LOAD_NoWarn);
}

// Weapon textures by mesh name, read once from the ".png" beside the mesh file and kept for the
// life of the process; a failed import is tried again on the next use.
UTexture* GetWeaponTexture(const std::string& MeshName)
{
	static std::map<std::string, UTexture*, Str::FCaseInsensitiveLess> Cache;
	const auto Found = Cache.find(MeshName);
	if (Found != Cache.end())
	{
		return Found->second;
	}
	const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Weapons", MeshName + ".png");
	// The import serves only as a test that the image can be read; the texture made below carries
	// the path rather than this result.
	if (!FImageUtils::ImportFileAsTexture2D(Path))
	{
		return nullptr;
	}
	// The static cache is a plain map that does not keep objects alive, so the texture is put in
	// the root set to survive garbage collection.
	UTexture* Texture = NewObject<UTexture>(nullptr, UTexture::StaticClass(), FName(MeshName), EObjectFlags::RootSet);
	Texture->SourcePath = Path;
	Cache.emplace(MeshName, Texture);
	return Texture;
}

// The normalised cross product U x n of a vertex normal n, U being Z unless n is nearly vertical.
FVector WeaponTangent(const FVector& Normal)
{
	// A zero normal is treated as pointing straight up, which avoids a division by zero and gives
	// the tangent (1, 0, 0).
	FVector N = Normal.SizeSquared() < 1e-8 ? FVector(0.0, 0.0, 1.0) : Normal / std::sqrt(Normal.SizeSquared());
	// Z crossed with a nearly vertical normal would be close to zero, so Y takes its place there.
	// For the normal (1, 0, 0) the result is (0, 1, 0).
	const FVector U = std::abs(N.Z) >= 0.99 ? FVector(0.0, 1.0, 0.0) : FVector(0.0, 0.0, 1.0);
	const FVector Cross = FVector::CrossProduct(U, N);
	const double Size = std::sqrt(Cross.SizeSquared());
	return Size > 0.0 ? Cross / Size : FVector(0.0, 0.0, 0.0);
}

// "VormekWeaponRot=pitch,yaw,roll": anything but three non-empty parts is no rotation.
FRotator ReadWeaponRotation()
{
	std::string Text;
	if (!FParse::Value(FCommandLine::Get(), "VormekWeaponRot=", Text, false))
	{
		return FRotator(0.0, 0.0, 0.0);
	}
	const std::vector<std::string> Parts = Str::ParseIntoArray(Text, ",", false);
	if (Parts.size() != 3 || std::any_of(Parts.begin(), Parts.end(), [](const std::string& P) { return P.empty(); }))
	{
		return FRotator(0.0, 0.0, 0.0);
	}
	return FRotator(Str::Atod(Parts[0]), Str::Atod(Parts[1]), Str::Atod(Parts[2]));
}

// Brings the angle into 0 to 360 first, so -360 and 720 count as unturned while -90 becomes 270
// and counts as turned.
bool IsTurned(double Degrees)
{
	const double Reduced = std::fmod(std::fmod(Degrees, 360.0) + 360.0, 360.0);
	return Reduced != 0.0;
}
} // namespace

// One scheduled animation phase of a skill cast; copied into its timer.
struct FVormekSkillPhaseRequest
{
	// The caster can be destroyed before the timer fires, so the request holds it weakly and
	// PlaySkillPhase checks it.
	TWeakObjectPtr<AVormekCharacter> Caster;
	// The caster's SkillPhaseGeneration when the phase was planned; a different value at play time
	// means the cast was cancelled or replaced.
	int32 Generation = 0;
	std::string ClipPath;
	// Length the clip should last on screen; at 0 the loaded clip's own length and normal rate are
	// used.
	double SourceSeconds = 0.0;
	double CastStart = 0.0;
	int32 ReadyMs = 0;
	int32 CastMs = 0;
	std::string Phase;
};

static void PlaySkillPhase(const FVormekSkillPhaseRequest& Request)
{
	AVormekCharacter* Caster = Request.Caster.Get();
	// A phase is dropped if its caster has gone, has died or has moved on to another cast since it
	// was scheduled.
	if (!Caster || Caster->Vitals.Health <= 0 || Request.Generation != Caster->SkillPhaseGeneration)
	{
		return;
	}
	UAnimSequence* Clip = LoadClip(Request.ClipPath);
	if (!Clip)
	{
		return;
	}
	Caster->PlayClip(Clip);
	if (Request.SourceSeconds > 0.0 && Caster->GetMesh())
	{
		// The converted clip lasts exactly as long as it did in the old client.
		Caster->GetMesh()->PlayRate = float(Clip->GetPlayLength() / Request.SourceSeconds);
	}
	const double ClipSeconds = Request.SourceSeconds > 0.0 ? Request.SourceSeconds : Clip->GetPlayLength();
	const double Now = Caster->GetWorld() ? Caster->GetWorld()->GetTimeSeconds() : 0.0;
	const double End = VormekSkillAnimations::GetPhaseEndTime(
		Request.Phase, Request.CastStart, Now, ClipSeconds, Request.ReadyMs, Request.CastMs);
	// Must follow PlayClip, which sets ClipEndsAt from the unscaled clip length. Until this time
	// TickLocomotionClip leaves the pose alone.
	Caster->ClipEndsAt = End;
	Caster->SkillPoseEndsAt = End;
	UE_LOG(LogTemp, Display, "Vormek skills: skill %d phase %s plays %s, source %.6f s", Caster->SkillCast.Y,
		Request.Phase, Request.ClipPath, Request.SourceSeconds);
}

// The phases of one cast, built on the stack by the cast's notification.
struct FVormekSkillPhasePlan
{
	// Plain pointers are enough here because the plan does not outlive the notification that
	// builds it; what a timer needs is copied into a request.
	AVormekCharacter* Caster = nullptr;
	const FVormekSkillAnimationCatalog* Catalog = nullptr;
	int32 SkillId = 0;
	int32 WeaponBlock = 4;
	int32 Generation = 0;
	double CastStart = 0.0;
	int32 ReadyMs = 0;
	int32 CastMs = 0;

	// Turns one phase into a request and plays it now or after the delay. A phase with no clip in
	// the catalog is skipped, and the other phases keep their own times.
	void SchedulePhase(const std::string& Phase, int32 DelayMs) const
	{
		const std::string Clip = Catalog->FindPhaseClip(Caster->ClassId, SkillId, WeaponBlock, Phase);
		if (Clip.empty())
		{
			return;
		}
		FVormekSkillPhaseRequest Request;
		Request.Caster = Caster;
		Request.Generation = Generation;
		Request.ClipPath = MakeCharacterSkillClipPath(Caster->ClassId, Clip);
		Request.SourceSeconds = Catalog->FindClipDuration(Clip);
		Request.CastStart = CastStart;
		Request.ReadyMs = ReadyMs;
		Request.CastMs = CastMs;
		Request.Phase = Phase;
		UWorld* World = Caster->GetWorld();
		// With no delay, or no world to hold a timer, the phase plays at once.
		if (DelayMs > 0 && World)
		{
			FTimerHandle Handle;
			// The lambda holds its own copy of the request, since the local one is gone by the
			// time the timer fires.
			World->GetTimerManager().SetTimer(
				Handle, [Request] { PlaySkillPhase(Request); }, float(DelayMs) * 0.001f, false);
			// Kept so that CancelSkillPhaseTimers can clear it when the next cast or the end of
			// play comes.
			Caster->SkillPhaseTimers.push_back(Handle);
			return;
		}
		PlaySkillPhase(Request);
	}
};

void AVormekCharacter::OnRep_ClassId()
{
	// Comes before the mesh checks because speed depends on the class even where no body can be
	// shown.
	UpdateMovementSpeed();
	if (!IsValidClassId(ClassId) || !GetMesh())
	{
		return;
	}
	const std::string MeshPath = MakeCharacterMeshPath(ClassId);
	// A rig file that does not load is tried and named once; a character that has no look yet
	// shows the placeholder figure instead of nothing.
	static std::set<std::string> FailedRigFiles;
	const std::string RigFile = AssetLoading::GetAssetFilePath(MeshPath);
	// A file that failed before is not loaded again for any character in this process.
	USkeletalMesh* Rig = FailedRigFiles.count(RigFile) != 0
		? nullptr
		: LoadObject<USkeletalMesh>(nullptr, MeshPath, nullptr, LOAD_NoWarn);
	if (!Rig)
	{
		if (FailedRigFiles.insert(RigFile).second)
		{
			UE_LOG(LogTemp, Error, "Character model unavailable: %s", MeshPath);
		}
		// The placeholder appears only on an empty mesh; a body that already shows a rig keeps it
		// when the new one fails.
		if (!GetMesh()->GetSkeletalMeshAsset())
		{
			GetMesh()->SetSkeletalMesh(GetPlaceholderRig(ClassId), false);
		}
		return;
	}
	// The tribe's sockets are put on the rig before it is shown, so they are there when the
	// weapons are hung below.
	VormekWeapons::LoadWeaponsCatalog().AddTribeSockets(Rig, GetTribeName(ClassId));
	GetMesh()->SetSkeletalMesh(Rig, false);
	StandClip = LoadClip(MakeCharacterClipPath(ClassId, uint8(EVormekCharacterClip::STD)));
	WalkClip = LoadClip(MakeCharacterClipPath(ClassId, uint8(EVormekCharacterClip::WLK)));
	RunClip = LoadClip(MakeCharacterClipPath(ClassId, uint8(EVormekCharacterClip::RUN)));
	AttackClip = LoadClip(MakeCharacterClipPath(ClassId, uint8(EVormekCharacterClip::ATK)));
	HitClip = LoadClip(MakeCharacterClipPath(ClassId, uint8(EVormekCharacterClip::HIT)));
	DieClip = LoadClip(MakeCharacterClipPath(ClassId, uint8(EVormekCharacterClip::DIE)));
	// The clips belong to the new rig, so locomotion has to start afresh even if the gait has not
	// changed.
	PlayingClip = nullptr;
	// Needs the rig to be set, because it returns early on a body without a mesh. It also replaces
	// the plain attack clip above with the one that suits the held weapon.
	RefreshEquipmentVisuals();
	RefreshArmorVisuals();
	ApplyCharacterAppearance(GetMesh(), ClassId, Attributes.Face, Attributes.Hair);
}

// Builds a name from C, the stance letter and the kind. Letter X with kind W looks for C2W, but
// with S it looks for CXS; if that is missing, C1W or C1S is tried.
UAnimSequence* AVormekCharacter::LoadCombatStanceClip(const std::string& Letter, const char* Kind)
{
	const std::string KindText = Kind ? Kind : "";
	// The two-handed axe walks and runs like the other two-handed weapons.
	const std::string Used = KindText != "S" && Str::Equals(Letter, "X", ESearchCase::IgnoreCase) ? "2" : Letter;
	UAnimSequence* Clip = LoadClip(MakeCharacterClipPathFromName(ClassId, "C" + Used + KindText));
	// Letter G has no fallback: its missing clip returns null, and TickLocomotionClip then uses
	// the ordinary one.
	if (!Clip && !Str::Equals(Used, "G", ESearchCase::IgnoreCase))
	{
		Clip = LoadClip(MakeCharacterClipPathFromName(ClassId, "C1" + KindText));
	}
	return Clip;
}

void AVormekCharacter::OnRep_HeldItems()
{
	RefreshEquipmentVisuals();
	if (IsValidClassId(ClassId))
	{
		ApplyArmorToMesh(GetMesh(), GetTribeName(ClassId), HeldItems);
	}
}

void AVormekCharacter::OnRep_WeaponDrawn()
{
	RefreshEquipmentVisuals();
}

void AVormekCharacter::RefreshArmorVisuals()
{
	if (IsValidClassId(ClassId))
	{
		ApplyArmorToMesh(GetMesh(), GetTribeName(ClassId), HeldItems);
	}
}

// Rebuilds HeldItems from the equipped slots whose item has a weapon mesh or an armor look.
// Anything else equipped is left out, as there is nothing to show for it.
void AVormekCharacter::UpdateHeldItemsFromInventory()
{
	const FVormekWeaponCatalog& Weapons = VormekWeapons::LoadWeaponsCatalog();
	const FVormekArmorCatalog& Armor = VormekArmor::GetArmorCatalog();
	std::vector<FVormekInventorySlot> Shown;
	for (const FVormekInventorySlot& Slot : GetInventorySlots())
	{
		if (Slot.Container == int32(EVormekItemContainer::Equipment) &&
			(!Weapons.FindItemMeshes(Slot.ItemId).empty() || Armor.FindLookId(Slot.ItemId) != 0))
		{
			Shown.push_back(Slot);
		}
	}
	// Ordering by slot makes the list independent of inventory order, so moving entries around
	// does not look like a change of equipment.
	std::stable_sort(Shown.begin(), Shown.end(),
		[](const FVormekInventorySlot& A, const FVormekInventorySlot& B) { return A.Slot < B.Slot; });
	std::vector<int32> Items;
	for (const FVormekInventorySlot& Slot : Shown)
	{
		Items.push_back(Slot.ItemId);
	}
	// An unchanged list stops here, which spares reloading the clips and rebuilding every weapon
	// mesh.
	if (Items == HeldItems)
	{
		return;
	}
	HeldItems = Items;
	// The visuals are refreshed directly here; OnRep_HeldItems does the same work where the list
	// arrives by replication.
	RefreshEquipmentVisuals();
	if (IsValidClassId(ClassId))
	{
		ApplyArmorToMesh(GetMesh(), GetTribeName(ClassId), HeldItems);
	}
}

// Chooses the attack and stance clips from the held weapons, then destroys and rebuilds all weapon
// meshes. It starts over each time, so it can be called after any change of rig, items or drawn
// state.
void AVormekCharacter::RefreshEquipmentVisuals()
{
	USkeletalMeshComponent* Body = GetMesh();
	// Weapons hang from bones of the rig, so nothing can be built before a mesh is set.
	if (!Body || !Body->GetSkeletalMeshAsset())
	{
		return;
	}
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	const FVormekWeaponCatalog& Catalog = VormekWeapons::LoadWeaponsCatalog();
	const FVormekArmorCatalog& Armor = VormekArmor::GetArmorCatalog();
	std::vector<std::string> Kinds;
	for (const int32 Held : HeldItems)
	{
		// Worn armor is held too (it has a look to show) and comes first by its slot; only what
		// is held as a weapon chooses the swing and the stance.
		if (Armor.FindLookId(Held) != 0 && Catalog.FindItemMeshes(Held).empty())
		{
			continue;
		}
		if (const FVormekItemDef* Item = Items.FindItem(Held))
		{
			Kinds.push_back(Item->Kind);
		}
	}
	AttackClip = LoadClip(MakeCharacterClipPath(ClassId, ChooseAttackClipKind(Kinds)));
	if (!AttackClip)
	{
		AttackClip = LoadClip(MakeCharacterClipPath(ClassId, uint8(EVormekCharacterClip::ATK)));
	}
	const std::string Letter = ChooseStanceLetter(Kinds);
	CombatStandClip = LoadCombatStanceClip(Letter, "S");
	CombatWalkClip = LoadCombatStanceClip(Letter, "W");
	CombatRunClip = LoadCombatStanceClip(Letter, "R");
	// The stance clips may have changed, so the next TickLocomotionClip must choose and start one
	// again.
	PlayingClip = nullptr;

	for (UProceduralMeshComponent* Held : HeldMeshes)
	{
		if (IsValid(Held))
		{
			// Clearing the list alone would leave the old weapons attached beside the new ones.
			Held->DestroyComponent();
		}
	}
	HeldMeshes.clear();

	const FRotator Override = ReadWeaponRotation();
	// A rotation from the command line that really turns the weapon also switches off the catalog
	// sockets, leaving the weapon on the wrist bone with that rotation.
	const bool bOverride = IsTurned(Override.Pitch) || IsTurned(Override.Yaw) || IsTurned(Override.Roll);
	FName RightHand("R_Wrist");
	FName LeftHand("L_Wrist");
	std::string Bones;
	if (FParse::Value(FCommandLine::Get(), "VormekWeaponBones=", Bones, false))
	{
		const size_t Comma = Bones.find(',');
		// Both bones must be given, right before left; text without a comma leaves the wrist bones
		// in place.
		if (Comma != std::string::npos)
		{
			RightHand = FName(Bones.substr(0, Comma));
			LeftHand = FName(Bones.substr(Comma + 1));
		}
	}
	UMaterialInterface* Material = LoadObject<UMaterialInterface>(
		nullptr, "/Game/Generated/Characters/Materials/M_PC_Opaque.M_PC_Opaque", nullptr, LOAD_NoWarn);
	const std::string Tribe = IsValidClassId(ClassId) ? GetTribeName(ClassId) : std::string("Desconhecido");
	for (const int32 Held : HeldItems)
	{
		for (const FVormekWeaponMesh& Weapon : Catalog.FindItemMeshes(Held))
		{
			FName Bone = Weapon.bLeftHand ? LeftHand : RightHand;
			FVector Location(0.0, 0.0, 0.0);
			FQuat Rotation = Override.Quaternion();
			// A weapon that is not drawn goes to its sheath if it names one; otherwise it stays at
			// its hand socket.
			const std::string& SocketName = !bWeaponDrawn && !Weapon.Sheath.empty() ? Weapon.Sheath : Weapon.Socket;
			FVormekWeaponSocket Socket;
			// If the tribe lacks the socket or the rig lacks its bone, the weapon keeps the wrist
			// bone chosen above.
			if (!bOverride && !SocketName.empty() && Catalog.FindSocket(Tribe, SocketName, Socket) &&
				Body->GetBoneIndex(Socket.Bone) != INDEX_NONE)
			{
				Bone = Socket.Bone;
				Location = Socket.Location;
				Rotation = Socket.Rotation;
			}
			std::vector<uint8> Bytes;
			FVormekWeaponMeshData Data;
			// The bone is checked before the file is read. A failure skips this mesh only, and the
			// remaining ones are still shown.
			if (Body->GetBoneIndex(Bone) == INDEX_NONE ||
				!FFileHelper::LoadFileToArray(Bytes, VormekWeapons::GetWeaponMeshPath(Weapon.Mesh)) ||
				!VormekWeapons::ParseWeaponMeshFile(Data, Bytes))
			{
				UE_LOG(LogTemp, Warning, "Vormek weapons: cannot show %s on %s", Weapon.Mesh, Bone.ToString());
				continue;
			}
			UProceduralMeshComponent* Component = NewObject<UProceduralMeshComponent>(this);
			Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
			std::vector<FProcMeshTangent> Tangents;
			Tangents.reserve(Data.Normals.size());
			for (const FVector& Normal : Data.Normals)
			{
				Tangents.push_back({WeaponTangent(Normal), false});
			}
			Component->CreateMeshSection(
				0, Data.Positions, Data.Indices, Data.Normals, Data.UVs, std::vector<FColor>(), Tangents, false);
			UTexture* Texture = GetWeaponTexture(Weapon.Mesh);
			// Without both material and texture the mesh is still shown, just with no material set
			// here.
			if (Material && Texture)
			{
				UMaterialInstanceDynamic* Dynamic = UMaterialInstanceDynamic::Create(Material, Component);
				Dynamic->SetTextureParameterValue(FName("BaseColorTexture"), Texture);
				Component->SetMaterial(0, Dynamic);
			}
			Component->AttachToComponent(Body, Bone, false);
			Component->SetRelativeTransform(FTransform(Rotation, Location));
			Component->RegisterComponent();
			HeldMeshes.push_back(Component);
			UE_LOG(LogTemp, Display, "Vormek weapons: %s on %s (%d triangles)", Weapon.Mesh, Bone.ToString(),
				int32(Data.Indices.size() / 3));
		}
	}
}

// Ends the scheduled phases of the current cast. Raising the generation comes first and needs no
// world, so a request that still runs fails the check in PlaySkillPhase.
void AVormekCharacter::CancelSkillPhaseTimers()
{
	++SkillPhaseGeneration;
	if (UWorld* World = GetWorld())
	{
		for (FTimerHandle& Handle : SkillPhaseTimers)
		{
			if (World->GetTimerManager().TimerExists(Handle))
			{
				World->GetTimerManager().ClearTimer(Handle);
			}
			Handle.Invalidate();
		}
	}
	SkillPhaseTimers.clear();
}

void AVormekCharacter::OnRep_SkillCast()
{
	// Done even when the caster is dead, so a new cast or a death leaves no phase of the old one
	// waiting.
	CancelSkillPhaseTimers();
	if (Vitals.Health <= 0)
	{
		return;
	}
	UWorld* World = GetWorld();
	// Y holds the skill and Z its level; X is the cast's sequence number.
	const int32 SkillId = SkillCast.Y;
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(SkillId);
	const bool bSupport = Skill && VormekSkills::IsImplementedSupportSkill(*Skill);
	// Support skills and target kinds 1 and 5 do not turn the caster towards SkillTarget.
	if (Skill && Skill->Target != 1 && Skill->Target != 5 && !bSupport)
	{
		FaceTarget(SkillTarget.Get());
	}

	const FVormekSkillAnimationCatalog& Animations = VormekSkillAnimations::GetSkillAnimationCatalog();
	const int32 Block = Animations.GetWeaponBlock(HeldItems);
	std::string Clip = Animations.GetSkillClipName(ClassId, SkillId, Block);
	UAnimSequence* Sequence = Clip.empty() ? nullptr : LoadClip(MakeCharacterSkillClipPath(ClassId, Clip));
	// The clip for the held weapon is preferred; if it has no name or does not load, the lookup is
	// repeated with -1 as the block.
	if (!Sequence)
	{
		Clip = Animations.GetSkillClipName(ClassId, SkillId, -1);
		Sequence = Clip.empty() ? nullptr : LoadClip(MakeCharacterSkillClipPath(ClassId, Clip));
	}
	const bool bPhases = Animations.HasOriginalPhases(ClassId, SkillId);
	// Skills with phases get their clips from the plan further down; here the whole skill is one
	// clip, or the plain attack if none was found.
	if (!bPhases)
	{
		if (Sequence)
		{
			PlayClip(Sequence);
			SkillPoseEndsAt = ClipEndsAt;
		}
		else
		{
			PlayClip(AttackClip);
			// The plain attack is not a skill pose, so it leaves no pose end time behind.
			SkillPoseEndsAt = 0.0;
		}
	}
	const std::string Label = bPhases ? std::string("original phases") : Sequence ? Clip : std::string("<attack>");
	UE_LOG(LogTemp, Display, "Vormek skills: skill %d level %d plays %s (weapon block %d)", SkillId, SkillCast.Z, Label,
		Block);

	AActor* EffectTarget = SkillTarget.Get();
	if (bSupport)
	{
		// Support effects go to the chosen player, or to the caster when there is none.
		EffectTarget = SkillPlayerTarget.Get() ? static_cast<AActor*>(SkillPlayerTarget.Get()) : this;
	}
	else if (Skill && Skill->Target == 1)
	{
		EffectTarget = this;
	}
	if (FParse::Param(FCommandLine::Get(), "VormekQaFxTrace") && ELogVerbosity::Display <= LogTemp.Threshold)
	{
		UE_LOG(LogTemp, Display, "FXTRACE cast sequence=%d skill=%d target=%s valid=%d time=%.3f", SkillCast.X, SkillId,
			EffectTarget ? EffectTarget->GetName() : std::string("None"),
			EffectTarget && !EffectTarget->IsActorBeingDestroyed() ? 1 : 0, World ? World->GetTimeSeconds() : 0.0);
	}

	// Levels count from 1, so level 3 reads entry 2. A level outside the table gives null, which
	// means no phases and the default effect cues.
	const FVormekSkillLevelDef* Level = Skill && SkillCast.Z >= 1 && size_t(SkillCast.Z) <= Skill->Levels.size()
		? &Skill->Levels[size_t(SkillCast.Z - 1)]
		: nullptr;
	if (Level && bPhases)
	{
		FVormekSkillPhasePlan Plan;
		Plan.Caster = this;
		Plan.Catalog = &Animations;
		Plan.SkillId = SkillId;
		Plan.WeaponBlock = Block;
		// Read after CancelSkillPhaseTimers has raised it, so the new phases match the current
		// generation and older ones do not.
		Plan.Generation = SkillPhaseGeneration;
		Plan.CastStart = World ? World->GetTimeSeconds() : 0.0;
		Plan.ReadyMs = Level->Ready;
		Plan.CastMs = Level->Casting;
		Plan.SchedulePhase("ready", 0);
		if (Level->Casting > 0)
		{
			Plan.SchedulePhase("cast", Level->Ready);
		}
		// Delays are measured from the start of the cast. With Ready 500 and Casting 1000, the
		// cast phase comes at 500 ms and this one at 1500 ms; with Casting 0 the cast phase is
		// left out and this one follows at 500 ms.
		Plan.SchedulePhase("activate", Level->Ready + Level->Casting);
	}

	const FVormekSkillEffectCatalog& Effects = VormekSkillFx::GetSkillEffectCatalog();
	VormekSkillAudio::PlaySkillSound(this, Effects.GetSkillVoice(SkillId, ClassId),
		GetRootComponent() ? GetActorLocation() : FVector(0.0, 0.0, 0.0), true);
	// With a valid level the cues are timed from its ready, casting and apply values; otherwise
	// the skill's default plan is used.
	const std::vector<FVormekFxCue> Cues = Level
		? Effects.BuildTimedCuePlan(SkillId, Level->Ready, Level->Casting, Level->Apply)
		: Effects.BuildDefaultCuePlan(SkillId);
	for (const FVormekFxCue& Cue : Cues)
	{
		VormekSkillFx::SpawnSkillFxCue(World, Cue, this, EffectTarget);
	}
}

// Recomputes the speed and makes the wings match the buff: they are spawned if the wing skill is
// active and none exist, and destroyed once it is not. Repeated calls with an unchanged buff do
// not spawn a second pair.
void AVormekCharacter::OnRep_SpeedBuff()
{
	UpdateMovementSpeed();
	const bool bWings = SpeedBuff > 0 && SpeedBuffSkill == VormekWings::WingSkillId;
	if (bWings && !WingActor.Get())
	{
		UWorld* World = GetWorld();
		// The wings need the Collar bone, which a body may lack until its real rig is set.
		if (GetMesh() && GetMesh()->GetBoneIndex(FName("Collar")) != INDEX_NONE)
		{
			WingActor = VormekSkillFx::SpawnWings(this, Level);
		}
		else if (World && !World->IsNetMode(NM_DedicatedServer))
		{
			// The rig may still be on its way: try again shortly.
			TWeakObjectPtr<AVormekCharacter> Weak(this);
			// Runs once and calls this method again, which sets the next try if the bone is still
			// missing. The retries end when the wings appear or the buff is gone.
			World->GetTimerManager().SetTimerForObject(
				WingRetryTimer, this,
				[Weak]
				{
					// The character may be destroyed within the half second, so the callback goes
					// through a weak pointer.
					if (AVormekCharacter* Character = Weak.Get())
					{
						Character->OnRep_SpeedBuff();
					}
				},
				0.5f, false);
		}
	}
	else if (!bWings && WingActor.Get())
	{
		WingActor.Get()->Destroy();
		WingActor = nullptr;
	}
}

// Returns false, with no frame to use, when there are no wings or the actor is not a skill effect
// actor.
bool AVormekCharacter::GetWingFrame(float Size, FTransform& Out) const
{
	const AVormekSkillFxActor* Wings = Cast<AVormekSkillFxActor>(WingActor.Get());
	return Wings && Wings->GetWingFrame(Size, Out);
}
