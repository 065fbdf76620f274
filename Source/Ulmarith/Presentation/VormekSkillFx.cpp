/*
 * Shows skill effects as actors whose geometry is rebuilt on each tick, and skeletal models such
 * as wings. A cue enters SpawnSkillFxCue, which waits out its delay, looks up the effect, fills a
 * new actor and calls InitializeParts. From then on Tick ages the actor, steps particles, starts
 * sounds and has BuildPartGeometry write the mesh section of each drawn part. Per-part arrays and
 * mesh sections share the part's index in the effect. Model effects and wings use the same actor
 * with bModelMode set, which bypasses ageing and parts, so either that flag or Effect must be set
 * before the actor first ticks.
 */
#include "Presentation/VormekSkillFx.h"

#include "Character/VormekCharacter.h"
#include "Presentation/VormekSkillAudio.h"
#include "Presentation/VormekSkillFxModels.h"
#include "Presentation/VormekWings.h"
#include "World/VormekMonster.h"
#include "World/VormekZoneGround.h"

#include "Assets/AssetLoading.h"
#include "Canvas/ImageUtils.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/Character.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/TimerManager.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
std::string NameOf(const UObject* Object)
{
	return Object ? Object->GetName() : std::string("None");
}

// An actor whose destruction has begun counts as gone here, even while IsValid still accepts the
// pointer.
bool IsLive(const AActor* Actor)
{
	return IsValid(Actor) && !Actor->IsActorBeingDestroyed();
}

// Vectors shorter than 0.0001 (squared length under 1e-8) become zero instead of being divided by
// a length near zero.
FVector UnitOrZero(const FVector& V)
{
	const double SizeSquared = V.SizeSquared();
	return SizeSquared < 1e-8 ? FVector(0.0, 0.0, 0.0) : V / std::sqrt(SizeSquared);
}

FVector TurnAboutZ(const FVector& V, double YawDegrees)
{
	return FQuat(FVector(0.0, 0.0, 1.0), FMath::DegreesToRadians(YawDegrees)).RotateVector(V);
}

// The character mesh of an engine character, when it has a mesh asset to read sockets from.
USkeletalMeshComponent* CharacterMeshOf(const AActor* Actor)
{
	const ACharacter* Character = Cast<ACharacter>(Actor);
	USkeletalMeshComponent* Mesh = Character ? Character->GetMesh() : nullptr;
	return Mesh && Mesh->GetSkeletalMeshAsset() ? Mesh : nullptr;
}

std::string VectorText(const FVector& V)
{
	return Printf("X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z);
}
} // namespace

// Both conditions are evaluated on each call, so raising or lowering the log threshold at run time
// switches the trace, but only in a process started with the parameter.
bool VormekSkillFx::IsFxTraceOn()
{
	return FParse::Param(FCommandLine::Get(), "VormekQaFxTrace") && ELogVerbosity::Display <= LogTemp.Threshold;
}

// The procedural mesh is the root and carries the parts of catalog effects. The two skeletal
// components hang below it and stay hidden until a model effect or the wings give them an asset,
// so moving the root moves them too.
AVormekSkillFxActor::AVormekSkillFxActor()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bStartWithTickEnabled = true;
	SetReplicates(false);
	Mesh = CreateDefaultSubobject<UProceduralMeshComponent>(FName("Mesh"));
	Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Mesh->SetCastShadow(false);
	SetRootComponent(Mesh);
	ModelMesh = CreateDefaultSubobject<USkeletalMeshComponent>(FName("ModelMesh"));
	ModelMeshMirror = CreateDefaultSubobject<USkeletalMeshComponent>(FName("ModelMeshMirror"));
	for (USkeletalMeshComponent* Model : {ModelMesh, ModelMeshMirror})
	{
		Model->SetupAttachment(Mesh);
		Model->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Model->SetCastShadow(false);
		Model->SetVisibility(false);
	}
}

// Ordinary actors get the centre of their bounds and a ground point 4 above the bottom of them.
// With a centre at Z 100 and a half height of 90 the bottom is at 10 and the ground point at 100 -
// 86 = 14. A null actor yields the world origin for both.
void VormekSkillFx::GetActorAnchors(const AActor* Actor, FVector& OutCenter, FVector& OutGround)
{
	OutCenter = OutGround = FVector(0.0, 0.0, 0.0);
	if (!Actor)
	{
		return;
	}
	const FVector Root = Actor->GetActorLocation();
	const bool bMonster = Actor->IsA(AVormekMonster::StaticClass());
	// Passing true for monsters makes components without collision count towards the bounds; for
	// other actors only colliding ones do.
	const FBox Bounds = Actor->GetComponentsBoundingBox(bMonster);
	const FVector Extent = Bounds.IsValid ? Bounds.GetExtent() : FVector(0.0, 0.0, 0.0);
	// An invalid box was given zero extent above, so actors without usable bounds also land here
	// and get fixed offsets from their root.
	const bool bFlat = std::abs(Extent.X) <= 0.0001 && std::abs(Extent.Y) <= 0.0001 && std::abs(Extent.Z) <= 0.0001;
	if (bMonster)
	{
		// A monster's feet stay on its root, whatever its visual bounds reach.
		OutCenter = bFlat ? Root + FVector(0.0, 0.0, 80.0) : Bounds.GetCenter();
		OutGround = Root + FVector(0.0, 0.0, 4.0);
		return;
	}
	if (bFlat)
	{
		OutCenter = Root;
		// The same result as the bounds formula below for a body with a half height of 80: 80 - 4
		// = 76.
		OutGround = Root - FVector(0.0, 0.0, 76.0);
		return;
	}
	OutCenter = Bounds.GetCenter();
	OutGround = OutCenter - FVector(0.0, 0.0, Extent.Z - 4.0);
}

FTransform VormekSkillFx::MakeWingGlowFrame(const FTransform& Model, float Size)
{
	return VormekWings::ComputeWingFrame(Model, Size);
}

// Names are matched without regard to case, so the first spelling requested names the object and
// its source path for all later ones.
UTexture* VormekSkillFx::GetFxTextureObject(const std::string& Name)
{
	static std::map<std::string, UTexture*, Str::FCaseInsensitiveLess> Cache;
	if (Name.empty())
	{
		return nullptr;
	}
	const auto Found = Cache.find(Name);
	if (Found != Cache.end())
	{
		return Found->second;
	}
	if (!GetFxTexture(Name))
	{
		return nullptr;
	}
	// The static map is invisible to garbage collection; the RootSet flag is what keeps the cached
	// pointers valid.
	UTexture* Texture = NewObject<UTexture>(nullptr, UTexture::StaticClass(), FName(Name), EObjectFlags::RootSet);
	Texture->SourcePath = FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Fx", Name + ".png");
	Cache.emplace(Name, Texture);
	return Texture;
}

void VormekSkillFx::SpawnSkillFxCue(UWorld* World, const FVormekFxCue& Cue, AActor* Caster, AActor* Target)
{
	// Traced before any check, so cues that are rejected below still leave a line in the log.
	if (IsFxTraceOn())
	{
		UE_LOG(LogTemp, Display, "FXTRACE cue effect=%s where=%d delay=%.3f time=%.3f caster=%s target=%s valid=%d",
			Cue.Effect, int32(Cue.Where), Cue.Delay, World ? World->GetTimeSeconds() : -1.0, NameOf(Caster),
			NameOf(Target), IsLive(Target) ? 1 : 0);
	}
	if (!World || World->IsNetMode(NM_DedicatedServer) || !IsLive(Caster))
	{
		return;
	}
	if (Cue.Delay > 0.0f)
	{
		// The copy has no delay, so the second call goes straight on to spawning. It runs every
		// check again with the state of that moment: weak pointers to a world, caster or target
		// that has gone by then come back null and the cue is dropped.
		FVormekFxCue Now = Cue;
		Now.Delay = 0.0f;
		TWeakObjectPtr<UWorld> WeakWorld(World);
		TWeakObjectPtr<AActor> WeakCaster(Caster);
		TWeakObjectPtr<AActor> WeakTarget(Target);
		// Not kept: a delayed cue cannot be cancelled, it ends with its world.
		FTimerHandle Handle;
		World->GetTimerManager().SetTimer(
			Handle,
			[WeakWorld, WeakCaster, WeakTarget, Now]
			{ SpawnSkillFxCue(WeakWorld.Get(), Now, WeakCaster.Get(), WeakTarget.Get()); },
			Cue.Delay, false);
		return;
	}
	const FVormekSkillEffect* Effect = GetSkillEffectCatalog().FindEffect(Cue.Effect);
	// Where 0 plays on the caster and needs no target; the other values anchor on the target or
	// travel to it.
	if (!Effect || (Cue.Where != 0 && !IsLive(Target)))
	{
		if (IsFxTraceOn())
		{
			UE_LOG(LogTemp, Display, "FXTRACE drop effect=%s exists=%d targetValid=%d", Cue.Effect, Effect ? 1 : 0,
				IsLive(Target) ? 1 : 0);
		}
		return;
	}
	const FVector Location = Caster->GetRootComponent() ? Caster->GetActorLocation() : FVector(0.0, 0.0, 0.0);
	AVormekSkillFxActor* Actor = World->SpawnActor<AVormekSkillFxActor>(Location, FRotator::ZeroRotator);
	if (!Actor)
	{
		return;
	}
	Actor->Effect = Effect;
	Actor->Where = Cue.Where;
	Actor->Caster = Caster;
	Actor->Target = Target;
	if (IsFxTraceOn())
	{
		UE_LOG(LogTemp, Display, "FXTRACE created effect=%s actor=%s parts=%d", Cue.Effect, Actor->GetName(),
			int32(Effect->Parts.size()));
	}
	// The world ticks actors in spawn order, so an effect spawned after its caster's and target's
	// characters already reads their bones after they have posed for the frame.
	Actor->Life = Cue.Where == 1 ? std::max(Effect->Duration, 0.4f) : Effect->Duration;
	Actor->InitializeParts();
}

// Appends one entry per part to each of the three parallel arrays, sound parts included, so that a
// part's index fits everywhere. A second call would append a second set and break that match.
void AVormekSkillFxActor::InitializeParts()
{
	if (bModelMode || !Effect)
	{
		return;
	}
	// Seeding from the object's id gives effects that are alive together different particle
	// streams.
	RandomStream.Initialize(int32(GetUniqueID()));
	for (size_t Index = 0; Index < Effect->Parts.size(); ++Index)
	{
		const FVormekFxPart& Part = Effect->Parts[Index];
		if (Part.Sound.empty())
		{
			if (UMaterialInterface* Base = VormekSkillFx::GetFxMaterial(Part.Blend))
			{
				UMaterialInstanceDynamic* Material = UMaterialInstanceDynamic::Create(Base, this);
				UTexture* Texture = VormekSkillFx::GetFxTextureObject(Part.Texture);
				Material->SetTextureParameterValue(FName("Tex"), Texture);
				// The material slot is the part index, the same number BuildPartGeometry uses for
				// the mesh section. Sound parts leave their slot unused.
				Mesh->SetMaterial(int32(Index), Material);
				if (VormekSkillFx::IsFxTraceOn())
				{
					UE_LOG(LogTemp, Display, "FXTRACE material actor=%s part=%d kind=%d base=%s texture=%s source=%s",
						GetName(), int32(Index), Part.Kind, NameOf(Base), NameOf(Texture), Part.Texture);
				}
			}
		}
		PartParticles.emplace_back();
		NextEmission.push_back(Part.From);
		SoundPlayed.push_back(0);
	}
	// A zero-length step builds the first frame at age 0 and starts sounds whose span begins
	// there, without waiting for the world's next tick. It can also destroy the actor at once when
	// Life is 0.
	Tick(0.0f);
}

// Positions are read afresh on each call, so parts follow moving actors and animated bones. A bone
// that the mesh lacks falls back to the centre of the bounds.
FVector AVormekSkillFxActor::GetPartOrigin(const FVormekFxPart& Part) const
{
	const AActor* CasterActor = Caster.Get();
	FVector CasterCenter, CasterGround;
	VormekSkillFx::GetActorAnchors(CasterActor, CasterCenter, CasterGround);
	FVector CasterPoint = CasterCenter;
	if (USkeletalMeshComponent* CasterMesh = CharacterMeshOf(CasterActor))
	{
		// The RightHand default matters only for flights; for Where 0 a part without a bone is
		// sent to the caster's ground or centre at the end.
		const FName Bone = Part.Bone.IsNone() ? FName("RightHand") : Part.Bone;
		if (CasterMesh->DoesSocketExist(Bone))
		{
			CasterPoint = CasterMesh->GetSocketLocation(Bone);
		}
	}
	if (Where == 1)
	{
		FVector TargetCenter, TargetGround;
		VormekSkillFx::GetActorAnchors(Target.Get(), TargetCenter, TargetGround);
		// Progress runs from 0 to 1 in 0.4 seconds: at age 0.2 the part is halfway, and from 0.4
		// on it stays on the target. Both ends may move meanwhile, so the path bends with them.
		const double T = std::clamp(double(Age) * 2.5, 0.0, 1.0);
		return CasterPoint + (TargetCenter - CasterPoint) * T;
	}
	if (Where == 2)
	{
		FVector TargetCenter, TargetGround;
		VormekSkillFx::GetActorAnchors(Target.Get(), TargetCenter, TargetGround);
		if (!Part.Bone.IsNone())
		{
			if (USkeletalMeshComponent* TargetMesh = CharacterMeshOf(Target.Get());
				TargetMesh && TargetMesh->DoesSocketExist(Part.Bone))
			{
				return TargetMesh->GetSocketLocation(Part.Bone);
			}
		}
		// Mesh parts lie at the feet, everything else sits at the centre.
		return Part.bMesh ? TargetGround : TargetCenter;
	}
	if (!Part.Bone.IsNone())
	{
		return CasterPoint;
	}
	return Part.bMesh ? CasterGround : CasterCenter;
}

void AVormekSkillFxActor::Tick(float DeltaTime)
{
	Super::Tick(DeltaTime);
	if (bModelMode)
	{
		if (USceneComponent* Followed = FollowComponent.Get(); bFollowSocket && Followed)
		{
			// The bone is taken relative to the body component because the attachment already
			// carries the body's own movement; a world transform would apply that movement twice.
			const FTransform Socket =
				Followed->GetSocketTransform(FName("Collar")).GetRelativeTransform(Followed->GetComponentTransform());
			Mesh->SetRelativeTransform(VormekSkillFx::RebaseTransform(RestOffset, RestSocket, Socket));
		}
		return;
	}
	Age += DeltaTime;
	const bool bCaster = Caster.IsValid();
	const bool bTarget = Target.IsValid();
	// A flight or impact ends as soon as its target is gone, even with life left. Writing the age
	// test as !(Life > Age) also ends the effect if either value is not a number.
	if (!Effect || !bCaster || (!bTarget && Where != 0) || !(Life > Age))
	{
		if (VormekSkillFx::IsFxTraceOn())
		{
			UE_LOG(LogTemp, Display, "FXTRACE end actor=%s age=%.3f life=%.3f effect=%d caster=%d target=%d", GetName(),
				Age, Life, Effect ? 1 : 0, bCaster ? 1 : 0, bTarget ? 1 : 0);
		}
		Destroy();
		return;
	}
	// Without a player controller, camera-facing quads stand upright in the YZ plane.
	FVector CameraRight(0.0, 1.0, 0.0);
	FVector CameraUp(0.0, 0.0, 1.0);
	if (APlayerController* Viewer = GetWorld() ? GetWorld()->GetFirstPlayerController() : nullptr)
	{
		FVector ViewLocation;
		FRotator ViewRotation;
		Viewer->GetPlayerViewPoint(ViewLocation, ViewRotation);
		const FQuat View = ViewRotation.Quaternion();
		CameraRight = UnitOrZero(View.GetRightVector());
		CameraUp = UnitOrZero(View.GetUpVector());
	}
	const AActor* CasterActor = Caster.Get();
	const float CasterYaw = CasterActor ? float(CasterActor->GetActorRotation().Yaw) : 0.0f;
	for (size_t Index = 0; Index < Effect->Parts.size() && Index < PartParticles.size(); ++Index)
	{
		const FVormekFxPart& Part = Effect->Parts[Index];
		if (!Part.Sound.empty())
		{
			// The flag makes the sound start once, on the first tick at or after SpanStart, so a
			// long frame delays it rather than skipping it. If Age reaches Life in that same tick,
			// the end check above wins and the sound stays silent.
			if (!SoundPlayed[Index] && Part.SpanStart <= Age)
			{
				SoundPlayed[Index] = 1;
				VormekSkillAudio::PlaySkillSound(this, Part.Sound, GetPartOrigin(Part), false);
			}
			continue;
		}
		// Particles are stepped before the geometry is built so that the section shows this tick's
		// positions.
		VormekSkillFx::StepParticles(Part, PartParticles[Index], NextEmission[Index], Age, DeltaTime, CasterYaw,
			GetPartOrigin(Part), RandomStream);
		BuildPartGeometry(int32(Index), Part, CameraRight, CameraUp);
	}
}

// Takes one of four exclusive branches: an animated model, a ground disc, emitted particles, or a
// single quad or floor sheet within the part's span. Vertices are stored relative to the actor's
// location. A part that fits no branch leaves the builder empty.
void AVormekSkillFxActor::BuildPartGeometry(
	int32 PartIndex, const FVormekFxPart& Part, const FVector& CameraRight, const FVector& CameraUp)
{
	FVormekFxMeshBuilder Builder;
	Builder.ActorLocation = GetActorLocation();
	// B is progress through the whole effect, SpanT progress through the part's own span. With
	// Life 2, a span from 0.25 to 0.75 and Age 0.5, B is 0.25 and SpanT is 0.5. A span of
	// practically no length gives -1 and therefore counts as never entered.
	const float B = Life > 0.0f ? std::clamp(Age / Life, 0.0f, 1.0f) : 1.0f;
	const AActor* CasterActor = Caster.Get();
	const float CasterYaw = CasterActor ? float(CasterActor->GetActorRotation().Yaw) : 0.0f;
	const float Span = Part.SpanEnd - Part.SpanStart;
	const float SpanT = Span > 0.0001f ? (Age - Part.SpanStart) / Span : -1.0f;
	const bool bInSpan = Span > 0.0001f && SpanT >= 0.0f && SpanT <= 1.0f;
	const FVormekFxModel* Model = Part.Model != 0 ? VormekSkillFx::GetFxModel(Part.Model) : nullptr;
	if (Model)
	{
		if (bInSpan)
		{
			const float Size = Part.EvaluateSize(SpanT);
			const FColor Color = Part.EvaluateColor(SpanT);
			// Only impacts take the bone rotation from the target; a flying model uses the
			// caster's, although its position comes from the flight path.
			const AActor* Anchor = Where == 2 ? Target.Get() : CasterActor;
			FQuat SocketRotation;
			bool bSocket = false;
			if (!Part.Bone.IsNone())
			{
				if (USkeletalMeshComponent* AnchorMesh = CharacterMeshOf(Anchor);
					AnchorMesh && AnchorMesh->DoesSocketExist(Part.Bone))
				{
					SocketRotation = AnchorMesh->GetSocketTransform(Part.Bone).GetRotation();
					bSocket = true;
				}
			}
			FTransform Placement =
				Part.ComputePlacement(GetPartOrigin(Part), CasterYaw, Size, bSocket ? &SocketRotation : nullptr);
			// On the "Wing" bone the glow has to sit on the wings as they are now, so the
			// character's wing frame replaces the placement. If the character has none to give,
			// the ordinary placement stands.
			if (Part.Bone == FName("Wing"))
			{
				if (const AVormekCharacter* Player = Cast<AVormekCharacter>(Anchor))
				{
					FTransform Wing;
					if (Player->GetWingFrame(Size, Wing))
					{
						Placement = Wing;
					}
				}
			}
			std::vector<FVector> Pose;
			const float Time = std::max(Age - Part.SpanStart, 0.0f);
			Model->SampleAnimation(Part.Anim, Time, Pose, true);
			for (size_t Vertex = 0; Vertex < Pose.size(); ++Vertex)
			{
				Builder.Vertices.push_back(Placement.TransformPosition(Pose[Vertex]) - Builder.ActorLocation);
				// Missing coordinates are filled with zero so that the vertex and UV arrays keep
				// equal lengths.
				const FVector2D UV = Vertex < Model->UVs.size() ? Model->UVs[Vertex] : FVector2D(0.0, 0.0);
				Builder.UVs.push_back(Part.EvaluateTextureMotion(UV, Age - Part.SpanStart));
				Builder.Colors.push_back(Color);
			}
			Builder.Indices = Model->Indices;
		}
	}
	else if (Part.bMesh && Part.Model == 0)
	{
		// The disc widens with progress: with an evaluated size of 4 the radius is 4 * 30 * 1 + 40
		// = 160 at B 0.5 and 4 * 30 * 1.5 + 40 = 220 at the end, kept between 40 and 300.
		const float Radius = std::clamp(Part.EvaluateSize(B) * 30.0f * (B + 0.5f) + 40.0f, 40.0f, 300.0f);
		FColor Color = Part.EvaluateColor(B);
		// Without colour keys the alpha follows a built-in fade: opaque until 60% of the life,
		// then a smooth S-curve to zero. At B 0.8, D is 0.2 and Fade about 127.5, half of 255; at
		// D 0.4 it reaches 255.
		if (Part.ColorKeys.empty())
		{
			float Fade = 0.0f;
			if (B >= 1.0f)
			{
				Fade = 255.0f;
			}
			else if (B >= 0.6f)
			{
				const float D = B - 0.6f;
				Fade = (4781.251f - D * 7968.7524f) * D * D;
			}
			Color.A = uint8(std::clamp(int32(255.0f - Fade), 0, 255));
		}
		// Same colour with zero alpha, so the disc fades out towards its edge instead of ending in
		// a hard line.
		FColor Rim = Color;
		Rim.A = 0;
		Builder.AddDisc(GetPartOrigin(Part), FVector(Radius, 0.0, 0.0), FVector(0.0, Radius, 0.0), Color, Rim);
	}
	else if (Part.bEmit)
	{
		for (const FVormekFxParticle& Particle : PartParticles[PartIndex])
		{
			// Each particle is sized and coloured by its own age, not by the effect's. A part
			// without a particle life uses the last point of its curves.
			const float T = Part.Life > 0.0f ? std::clamp(Particle.Age / Part.Life, 0.0f, 1.0f) : 1.0f;
			const float S = Part.EvaluateSize(T);
			// These are half sizes: an evaluated size of 5 and a Width of 20 give 10, a quad 20
			// wide. Negative results collapse to 0.
			const double HalfWidth = std::clamp(double(S * Part.Width * 0.1f), 0.0, 100000.0);
			const double HalfHeight = std::clamp(double(S * Part.Height * 0.1f), 0.0, 100000.0);
			Builder.AddQuad(Particle.Position, CameraRight * HalfWidth, CameraUp * HalfHeight, Part.EvaluateColor(T));
		}
	}
	else if (!Part.bMesh && bInSpan)
	{
		const float S = Part.EvaluateSize(SpanT);
		const double HalfWidth = std::clamp(double(S * Part.Width * 0.1f), 0.0, 100000.0);
		const double HalfHeight = std::clamp(double(S * Part.Height * 0.1f), 0.0, 100000.0);
		const FColor Color = Part.EvaluateColor(SpanT);
		// Faces 1 and 2 are fixed to the ground point and yaw of the anchor and ignore the part's
		// bone and the camera. For a flight that anchor is the target, so these parts lie there
		// from the start instead of travelling.
		if (Part.Face == 1 || Part.Face == 2)
		{
			const AActor* Anchor = Where != 0 ? Target.Get() : CasterActor;
			FVector Center, Ground;
			VormekSkillFx::GetActorAnchors(Anchor, Center, Ground);
			const double Yaw = Anchor ? Anchor->GetActorRotation().Yaw : 0.0;
			const FVector Middle = Ground + TurnAboutZ(Part.Offset, Yaw);
			if (Part.Face == 1)
			{
				// The second axis (0, Z, -Y) is perpendicular to the normal within the YZ plane. A
				// normal of (0, 0, 1) gives a quad lying flat, (0, 1, 0) one standing upright; the
				// normal's X plays no part.
				Builder.AddQuad(Middle, TurnAboutZ(FVector(HalfWidth, 0.0, 0.0), Yaw),
					TurnAboutZ(FVector(0.0, HalfHeight * Part.Normal.Z, -HalfHeight * Part.Normal.Y), Yaw), Color);
			}
			else
			{
				// Face 2 drapes a grid of 5 by 5 vertices over the floor, so it bends with slopes
				// and steps. With a HalfWidth of 100 the columns lie at -100, -50, 0, 50 and 100.
				const int32 First = int32(Builder.Vertices.size());
				for (int32 Row = 0; Row < 5; ++Row)
				{
					for (int32 Column = 0; Column < 5; ++Column)
					{
						const FVector Local((Column * 0.5 - 1.0) * HalfWidth, (Row * 0.5 - 1.0) * HalfHeight, 0.0);
						FVector Point = Middle + TurnAboutZ(Local, Yaw);
						double Floor = 0.0;
						// Each vertex looks up its own floor height; where none is found it keeps
						// the height of the middle. The 2 units added afterwards lift the sheet
						// clear of the surface it follows.
						Point.Z = VormekGround::FindFloorHeight(GetWorld(), FVector2D(Point.X, Point.Y), 0.0, Floor)
							? Floor + Part.Offset.Z
							: Middle.Z;
						Point.Z += 2.0;
						Builder.Vertices.push_back(Point - Builder.ActorLocation);
						Builder.UVs.push_back(FVector2D(Column * 0.25, 1.0 - Row * 0.25));
						Builder.Colors.push_back(Color);
					}
				}
				for (int32 Row = 0; Row < 4; ++Row)
				{
					for (int32 Column = 0; Column < 4; ++Column)
					{
						// A row holds 5 vertices, so V + 5 is the vertex one row on. The first
						// cell becomes the triangles 0, 1, 6 and 0, 6, 5.
						const int32 V = First + 5 * Row + Column;
						Builder.Indices.insert(Builder.Indices.end(), {V, V + 1, V + 6, V, V + 6, V + 5});
					}
				}
			}
		}
		else
		{
			// The offset turns with the caster's yaw even when the origin is on the target.
			const FVector Middle = GetPartOrigin(Part) + TurnAboutZ(Part.Offset, CasterYaw);
			Builder.AddQuad(Middle, CameraRight * HalfWidth, CameraUp * HalfHeight, Color);
		}
	}

	// Clearing the section removes the previous frame's geometry, for instance once the part's
	// span is over.
	if (Builder.Vertices.empty())
	{
		Mesh->ClearMeshSection(PartIndex);
		return;
	}
	if (VormekSkillFx::IsFxTraceOn())
	{
		// Logs only when a section goes from empty to filled, not on each frame, and therefore has
		// to look at the section before it is overwritten below.
		const FProcMeshSection* Existing = Mesh->GetProcMeshSection(PartIndex);
		if (!Existing || Existing->Vertices.empty())
		{
			FBox Bounds;
			for (const FVector& Vertex : Builder.Vertices)
			{
				const FVector World = Vertex + Builder.ActorLocation;
				Bounds = Bounds.IsValid ? FBox(FVector(std::min(Bounds.Min.X, World.X), std::min(Bounds.Min.Y, World.Y),
												   std::min(Bounds.Min.Z, World.Z)),
											  FVector(std::max(Bounds.Max.X, World.X), std::max(Bounds.Max.Y, World.Y),
												  std::max(Bounds.Max.Z, World.Z)))
										: FBox(World, World);
			}
			FVector2D Screen(-1.0, -1.0);
			if (APlayerController* Viewer = GetWorld() ? GetWorld()->GetFirstPlayerController() : nullptr)
			{
				Viewer->ProjectWorldLocationToScreen(Bounds.GetCenter(), Screen);
			}
			const std::string ScreenText = Printf("X=%3.3f Y=%3.3f", Screen.X, Screen.Y);
			UE_LOG(LogTemp, Display,
				"FXTRACE geometry actor=%s part=%d kind=%d age=%.3f verts=%d tris=%d visible=%d center=%s extent=%s "
				"screen=%s",
				GetName(), PartIndex, Part.Kind, Age, int32(Builder.Vertices.size()), int32(Builder.Indices.size() / 3),
				Mesh->IsVisible() ? 1 : 0, VectorText(Bounds.GetCenter()), VectorText(Bounds.GetExtent()), ScreenText);
		}
	}
	Mesh->CreateMeshSection(PartIndex, Builder.Vertices, Builder.Indices, std::vector<FVector>(), Builder.UVs,
		Builder.Colors, std::vector<FProcMeshTangent>(), false);
}

// Recomputes the root from the bone's current pose instead of reading this actor's own transform,
// so the result does not depend on whether this actor has already ticked in the frame. The product
// runs from child to parent: wing model, root, body. Only the unmirrored wing is used.
bool AVormekSkillFxActor::GetWingFrame(float Size, FTransform& Out) const
{
	USceneComponent* Followed = FollowComponent.Get();
	if (!bFollowSocket || !ModelMesh || !Followed)
	{
		return false;
	}
	const FTransform Socket =
		Followed->GetSocketTransform(FName("Collar")).GetRelativeTransform(Followed->GetComponentTransform());
	const FTransform Root = VormekSkillFx::RebaseTransform(RestOffset, RestSocket, Socket);
	const FTransform Wing = ModelMesh->GetRelativeTransform() * Root * Followed->GetComponentTransform();
	Out = VormekWings::ComputeWingFrame(Wing, Size);
	return true;
}

void VormekSkillFx::SpawnSkillModelEffect(UWorld* World, int32 SkillId, AVormekCharacter* Character)
{
	if (!World || World->IsNetMode(NM_DedicatedServer) || !Character || Character->IsActorBeingDestroyed())
	{
		return;
	}
	const auto Found = GetSkillEffectModelCatalog().Skills.find(SkillId);
	if (Found == GetSkillEffectModelCatalog().Skills.end())
	{
		return;
	}
	const FVormekSkillEffectModel& Entry = Found->second;
	USkeletalMesh* Model = LoadObject<USkeletalMesh>(
		nullptr, Printf("/Game/Generated/Fx/SK_FX_%s.SK_FX_%s", Entry.Model, Entry.Model), nullptr, LOAD_NoWarn);
	if (!Model)
	{
		return;
	}
	// The clip is optional: without it the model is shown unanimated for 1.5 seconds. A missing
	// model, by contrast, ends the call before anything is spawned.
	UAnimSequence* Clip = LoadObject<UAnimSequence>(nullptr,
		Printf("/Game/Generated/Fx/SK_FX_%s%s.SK_FX_%s%s", Entry.Model, Entry.Clip, Entry.Model, Entry.Clip), nullptr,
		LOAD_NoWarn);
	AVormekSkillFxActor* Effect = World->SpawnActor<AVormekSkillFxActor>();
	if (!Effect)
	{
		return;
	}
	// Effect stays null here, so without this flag the first Tick would destroy the actor. Model
	// mode does not age either, which is why the life span set next has to end it.
	Effect->bModelMode = true;
	Effect->SetLifeSpan(Clip ? Clip->GetPlayLength() + 1.0f : 1.5f);
	const USceneComponent* Root = Character->GetRootComponent();
	// The actor is placed but not attached, so the model stays where the character stood when it
	// was spawned.
	Effect->SetActorLocationAndRotation(
		Root ? Root->GetComponentLocation() : FVector::ZeroVector, Character->GetActorRotation());
	Effect->ModelMesh->SetSkeletalMesh(Model);
	Effect->ModelMesh->SetVisibility(true, true);
	if (Clip)
	{
		Effect->ModelMesh->PlayAnimation(Clip, false);
	}
	UE_LOG(LogTemp, Display, "Vormek skill fx: model %s for skill %d", Entry.Model, SkillId);
}

// Sets no life span, and model mode does not age, so the wings stay until something destroys the
// returned actor.
AVormekSkillFxActor* VormekSkillFx::SpawnWings(AVormekCharacter* Character, int32 Level)
{
	if (!IsLive(Character) || !Character->GetMesh() || !Character->GetWorld() ||
		Character->GetWorld()->IsNetMode(NM_DedicatedServer))
	{
		return nullptr;
	}
	USkeletalMeshComponent* Body = Character->GetMesh();
	const float Lift = VormekWings::GetWingLift();
	const bool bCollar = Body->GetBoneIndex(FName("Collar")) != INDEX_NONE;
	FTransform Collar;
	float CollarHeight = 0.0f;
	if (bCollar)
	{
		// The collar's pose relative to the body at this moment gives the mounting height and
		// later serves as the rest pose for following.
		Collar = Body->GetSocketTransform(FName("Collar")).GetRelativeTransform(Body->GetComponentTransform());
		CollarHeight = float(Collar.GetTranslation().Z);
	}
	const float RootHeight = VormekWings::GetWingRootHeight(bCollar, CollarHeight, Lift);
	const FVormekWingLook Look = VormekWings::GetWingLook(Level);
	USkeletalMesh* Model =
		LoadObject<USkeletalMesh>(nullptr, VormekWings::GetWingMeshPath(Look.Model), nullptr, LOAD_NoWarn);
	if (!Model)
	{
		UE_LOG(LogTemp, Warning, "Vormek wings: model %s missing", Look.Model);
		return nullptr;
	}
	UAnimSequence* Clip =
		LoadObject<UAnimSequence>(nullptr, VormekWings::GetWingClipPath(Look.Model), nullptr, LOAD_NoWarn);
	AVormekSkillFxActor* Wings = Character->GetWorld()->SpawnActor<AVormekSkillFxActor>();
	if (!Wings)
	{
		return nullptr;
	}
	Wings->bModelMode = true;
	Wings->GetRootComponent()->AttachToComponent(Body, NAME_None, false);
	// The root must coincide with the body, because the wing heights below are measured from the
	// body's origin.
	Wings->GetRootComponent()->SetRelativeTransform(FTransform());
	UMaterialInstanceDynamic* Material = nullptr;
	// One material instance serves both wings and all their slots, so a parameter changed on it
	// changes the whole pair.
	if (UMaterialInterface* Base = GetFxMaterial(2))
	{
		Material = UMaterialInstanceDynamic::Create(Base, Wings);
		Material->SetTextureParameterValue(FName("Tex"), GetFxTextureObject(Look.Texture));
	}
	const float S = Look.Scale;
	for (USkeletalMeshComponent* Component : {Wings->ModelMesh, Wings->ModelMeshMirror})
	{
		Component->SetSkeletalMesh(Model);
		Component->SetRelativeRotation(FRotator(0.0, VormekWings::WingYaw, 0.0));
		// The second wing is the same model mirrored by a negative X scale; rotation and position
		// are identical.
		Component->SetRelativeScale3D(Component == Wings->ModelMesh ? FVector(S, S, S) : FVector(-S, S, S));
		Component->SetRelativeLocation(FVector(0.0, 0.0, RootHeight - Look.BaseHeight));
		Component->SetVisibility(true, true);
		if (Material)
		{
			for (int32 Slot = 0; Slot < std::max(Component->GetNumMaterials(), 1); ++Slot)
			{
				Component->SetMaterial(Slot, Material);
			}
		}
		if (Clip)
		{
			Component->PlayAnimation(Clip, true);
		}
	}
	const auto Flat = [](const FVector& V)
	{
		return UnitOrZero(FVector(V.X, V.Y, 0.0));
	};
	const FVector Forward = Flat(
		Character->GetRootComponent() ? Character->GetRootComponent()->GetForwardVector() : FVector(1.0, 0.0, 0.0));
	const FVector Owner = Character->GetActorLocation();
	// Both vectors are flattened and of unit length, so the result is a cosine: 1 means the wings
	// are straight ahead of the character, -1 straight behind, and 0 also covers wings centred
	// exactly over it.
	const auto Ahead = [&]
	{
		const FVector Middle = (Wings->ModelMesh->GetComponentBounds().GetCenter() +
								   Wings->ModelMeshMirror->GetComponentBounds().GetCenter()) *
			0.5;
		return FVector::DotProduct(Forward, Flat(Middle - Owner));
	};
	const double AheadBefore = Ahead();
	// A positive value means the wings came out on the chest side, so both are turned half round.
	// The second measurement only feeds the log.
	if (AheadBefore > 0.0)
	{
		for (USkeletalMeshComponent* Component : {Wings->ModelMesh, Wings->ModelMeshMirror})
		{
			FRotator Rotation = Component->GetRelativeRotation();
			Rotation.Yaw += 180.0;
			Component->SetRelativeRotation(Rotation);
		}
	}
	const double AheadAfter = Ahead();
	// Without a collar, or with one not above the body's origin, the wings stay rigidly attached.
	// Otherwise the offset and collar pose stored here are the pair from which Tick and
	// GetWingFrame derive the root for each new pose, so they must belong to the same moment.
	if (CollarHeight > 0.0f)
	{
		Wings->bFollowSocket = true;
		Wings->FollowComponent = Body;
		Wings->RestOffset = Wings->GetRootComponent()->GetRelativeTransform();
		Wings->RestSocket = Collar;
	}
	UE_LOG(LogTemp, Display,
		"Vormek wings: %s on %s (level %d), collar %.1f cm, lift %.1f cm, root %.1f cm, ahead %.2f -> %.2f (negative = "
		"on the back), wings %s / %s, owner %s facing %s",
		Look.Model, Character->GetName(), Level, CollarHeight, Lift, RootHeight, AheadBefore, AheadAfter,
		VectorText(Wings->ModelMesh->GetComponentBounds().GetCenter()),
		VectorText(Wings->ModelMeshMirror->GetComponentBounds().GetCenter()), VectorText(Owner), VectorText(Forward));
	return Wings;
}
