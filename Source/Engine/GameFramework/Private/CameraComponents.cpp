/*
 * Works out where the end of a spring arm lies, so that whatever is attached to its socket trails
 * the component at arm's length.
 */
#include "GameFramework/CameraComponents.h"

#include "GameFramework/Pawn.h"

const FName USpringArmComponent::SocketName("SpringEndpoint");

FRotator USpringArmComponent::GetTargetRotation() const
{
	FRotator Rotation = GetComponentRotation();
	if (bUsePawnControlRotation)
	{
		if (const APawn* Pawn = Cast<APawn>(GetOwner()))
		{
			const FRotator Control = Pawn->GetControlRotation();
			// An angle whose inherit flag is off keeps the component's own value.
			if (bInheritPitch)
			{
				Rotation.Pitch = Control.Pitch;
			}
			if (bInheritYaw)
			{
				Rotation.Yaw = Control.Yaw;
			}
			if (bInheritRoll)
			{
				Rotation.Roll = Control.Roll;
			}
		}
	}
	return Rotation;
}

bool USpringArmComponent::DoesSocketExist(FName InSocketName) const
{
	return InSocketName == SocketName;
}

FTransform USpringArmComponent::GetSocketTransform(FName InSocketName) const
{
	if (InSocketName != SocketName)
	{
		return GetComponentTransform();
	}
	// The arm starts at the component (plus the target offset) and reaches back along its rotation.
	const FRotator Rotation = GetTargetRotation();
	const FVector Origin = GetComponentLocation() + TargetOffset;
	// TargetOffset is added in world axes, while SocketOffset turns with the arm. With origin
	// (0,0,100), no rotation, length 300 and SocketOffset (0,50,0), the end is (-300,50,100).
	const FVector End = Origin - Rotation.Vector() * TargetArmLength + Rotation.RotateVector(SocketOffset);
	return FTransform(Rotation, End);
}
