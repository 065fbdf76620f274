/*
 * Holds the collision settings, materials and shapes of components that can be hit or drawn. A
 * named profile fills the object type, the enabled state and one response per channel in a single
 * step, and the setters can then change parts of it. Changes of shape, profile or enabled state
 * end in OnGeometryChanged, which passes them to the world and so to its observers. The shape
 * classes derive their bounds from their unscaled sizes and the component's transform on each
 * request.
 */
#include "GameFramework/PrimitiveComponent.h"

#include "Core/Str.h"
#include "GameFramework/Actor.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// One row of the profile table: a response for every channel, plus the few that deviate from it.
struct FProfile
{
	const char* Name;
	ECollisionEnabled::Type Enabled;
	ECollisionChannel ObjectType;
	ECollisionResponse Default;
	// Channels that differ from Default.
	std::vector<std::pair<ECollisionChannel, ECollisionResponse>> Exceptions;
};

const std::vector<FProfile>& Profiles()
{
	static const std::vector<FProfile> Table = {
		{"NoCollision", ECollisionEnabled::NoCollision, ECC_WorldStatic, ECR_Ignore, {}},
		{"BlockAll", ECollisionEnabled::QueryAndPhysics, ECC_WorldStatic, ECR_Block, {}},
		{"BlockAllDynamic", ECollisionEnabled::QueryAndPhysics, ECC_WorldDynamic, ECR_Block, {}},
		{"OverlapAll", ECollisionEnabled::QueryOnly, ECC_WorldStatic, ECR_Overlap, {}},
		{"OverlapAllDynamic", ECollisionEnabled::QueryOnly, ECC_WorldDynamic, ECR_Overlap, {}},
		{"IgnoreOnlyPawn", ECollisionEnabled::QueryOnly, ECC_WorldDynamic, ECR_Block, {{ECC_Pawn, ECR_Ignore}}},
		{"OverlapOnlyPawn", ECollisionEnabled::QueryOnly, ECC_WorldDynamic, ECR_Ignore, {{ECC_Pawn, ECR_Overlap}}},
		{"Pawn", ECollisionEnabled::QueryAndPhysics, ECC_Pawn, ECR_Block, {{ECC_Visibility, ECR_Ignore}}},
		{"CharacterMesh", ECollisionEnabled::QueryOnly, ECC_Pawn, ECR_Block,
			{{ECC_Pawn, ECR_Ignore}, {ECC_Visibility, ECR_Ignore}}},
		{"Trigger", ECollisionEnabled::QueryOnly, ECC_WorldDynamic, ECR_Overlap, {{ECC_Visibility, ECR_Ignore}}},
	};
	return Table;
}
} // namespace

UPrimitiveComponent::UPrimitiveComponent()
{
	Responses.fill(ECR_Block);
}

void UPrimitiveComponent::OnGeometryChanged()
{
	// An unregistered component stays silent, so sizes can be set during construction without a
	// world.
	if (IsRegistered())
	{
		if (UWorld* World = GetWorld())
		{
			World->NotifyComponentGeometryChanged(this);
		}
	}
}

// An unknown name returns false and leaves the present settings untouched.
bool UPrimitiveComponent::SetCollisionProfileName(FName ProfileName)
{
	for (const FProfile& Profile : Profiles())
	{
		if (FName(Profile.Name) == ProfileName)
		{
			CollisionProfileName = ProfileName;
			CollisionEnabled = Profile.Enabled;
			ObjectType = Profile.ObjectType;
			// The default must go in before the exceptions, or it would overwrite them. "Pawn"
			// first blocks every channel, then sets ECC_Visibility to ignore.
			Responses.fill(Profile.Default);
			for (const auto& [Channel, Response] : Profile.Exceptions)
			{
				Responses[Channel] = Response;
			}
			OnGeometryChanged();
			return true;
		}
	}
	return false;
}

void UPrimitiveComponent::SetCollisionEnabled(ECollisionEnabled::Type NewType)
{
	CollisionEnabled = NewType;
	OnGeometryChanged();
}

void UPrimitiveComponent::SetCollisionResponseToAllChannels(ECollisionResponse Response)
{
	Responses.fill(Response);
	// The responses may no longer match the named profile, so the name is given up.
	CollisionProfileName = FName("Custom");
}

void UPrimitiveComponent::SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse Response)
{
	if (Channel < ECC_MAX)
	{
		Responses[Channel] = Response;
		CollisionProfileName = FName("Custom");
	}
}

ECollisionResponse UPrimitiveComponent::GetCollisionResponseToChannel(ECollisionChannel Channel) const
{
	// A channel outside the array reads as ignored.
	return Channel < ECC_MAX ? Responses[Channel] : ECR_Ignore;
}

bool UPrimitiveComponent::IsQueryCollisionEnabled() const
{
	if (CollisionEnabled != ECollisionEnabled::QueryOnly && CollisionEnabled != ECollisionEnabled::QueryAndPhysics)
	{
		return false;
	}
	const AActor* Owner = GetOwner();
	// The owner's switch overrides the component's own setting; a component without an owner
	// decides alone.
	return !Owner || Owner->GetActorEnableCollision();
}

UMaterialInterface* UPrimitiveComponent::GetMaterial(int32 ElementIndex) const
{
	return ElementIndex >= 0 && size_t(ElementIndex) < OverrideMaterials.size()
		? OverrideMaterials[size_t(ElementIndex)]
		: nullptr;
}

void UPrimitiveComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	// The upper limit keeps a wild index from growing the array without bound.
	if (ElementIndex < 0 || ElementIndex > 4096)
	{
		return;
	}
	if (size_t(ElementIndex) >= OverrideMaterials.size())
	{
		// Skipped slots become null: setting element 3 of an empty list makes four entries, the
		// first three null.
		OverrideMaterials.resize(size_t(ElementIndex) + 1, nullptr);
	}
	OverrideMaterials[size_t(ElementIndex)] = Material;
}

// Sets the sizes without telling the world; SetCapsuleSize does both.
void UCapsuleComponent::InitCapsuleSize(float InRadius, float InHalfHeight)
{
	CapsuleRadius = std::max(0.0f, InRadius);
	// The half height includes the round cap, so it cannot be less than the radius: (50, 30)
	// becomes 50 and 50.
	CapsuleHalfHeight = std::max(CapsuleRadius, InHalfHeight);
}

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight)
{
	InitCapsuleSize(InRadius, InHalfHeight);
	OnGeometryChanged();
}

float UCapsuleComponent::GetScaledCapsuleRadius() const
{
	const FVector Scale = GetComponentScale();
	// The cross-section stays round under uneven scale by taking the smaller axis, and mirroring
	// counts as its absolute value: radius 34 at scale (2, -3, 1) gives 68.
	return CapsuleRadius * float(std::min(std::fabs(Scale.X), std::fabs(Scale.Y)));
}

float UCapsuleComponent::GetScaledCapsuleHalfHeight() const
{
	return CapsuleHalfHeight * float(std::fabs(GetComponentScale().Z));
}

FBox UCapsuleComponent::GetComponentBounds() const
{
	const FVector Extent(GetScaledCapsuleRadius(), GetScaledCapsuleRadius(), GetScaledCapsuleHalfHeight());
	// Built around the location from the extent alone; the component's rotation is not applied.
	return FBox::BuildAABB(GetComponentLocation(), Extent);
}

FBox UBoxComponent::GetComponentBounds() const
{
	// Unlike the capsule, the box goes through the whole transform, so rotation and scale both
	// count.
	return FBox(-BoxExtent, BoxExtent).TransformBy(GetComponentTransform());
}

FBox USphereComponent::GetComponentBounds() const
{
	return FBox::BuildAABB(GetComponentLocation(), FVector(GetScaledSphereRadius()));
}

AActor* FHitResult::GetActor() const
{
	return HitObjectHandle.Get();
}

UPrimitiveComponent* FHitResult::GetComponent() const
{
	return Component.Get();
}

bool UPrimitiveComponent::WasRecentlyRendered(float Tolerance) const
{
	const UWorld* World = GetWorld();
	// LastRenderTime is compared with the world's clock: at 10 seconds with a tolerance of 0.5, a
	// last draw at 9.5 or later counts.
	return World != nullptr && World->GetTimeSeconds() - double(LastRenderTime) <= double(Tolerance);
}
