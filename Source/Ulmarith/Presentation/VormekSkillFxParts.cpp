/*
 * Moves and places the pieces of a skill effect and builds the triangles drawn for them.
 * StepParticles advances a part by one frame: it moves and removes existing particles, then adds
 * the ones due, through EmitParticle for motion parts or a random scatter for the others. Motion
 * particles move by IntegrateParticle and the rest by Drift, both for whole frames and to catch up
 * a late birth. Randomness comes from the caller's stream, so a seed repeats its effect only while
 * the number and order of draws stay the same.
 */
#include "Presentation/VormekSkillFxParts.h"

#include <algorithm>
#include <cmath>

namespace
{
FQuat AboutAxis(const FVector& Axis, double Radians)
{
	return FQuat(Axis, Radians);
}

FVector TurnAboutZ(const FVector& V, double YawDegrees)
{
	return AboutAxis(FVector(0.0, 0.0, 1.0), FMath::DegreesToRadians(YawDegrees)).RotateVector(V);
}

// Vectors shorter than 0.0001 become zero, as dividing by so small a length would give a
// meaningless direction.
FVector UnitOrZero(const FVector& V)
{
	const double SizeSquared = V.SizeSquared();
	return SizeSquared < 1e-8 ? FVector(0.0, 0.0, 0.0) : V / std::sqrt(SizeSquared);
}

FQuat NormalizedOrIdentity(const FQuat& Q)
{
	const double SizeSquared = Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W;
	if (SizeSquared < 1e-8)
	{
		return FQuat(0.0, 0.0, 0.0, 1.0);
	}
	const double Size = std::sqrt(SizeSquared);
	return FQuat(Q.X / Size, Q.Y / Size, Q.Z / Size, Q.W / Size);
}

// Motion particles end 0.1 s early: a Life of 1.0 gives 0.9. A Life of 0.1 or less gives 0, and
// then nothing is emitted.
float EffectiveLife(const FVormekFxPart& Part)
{
	return Part.bMotion ? std::max(Part.Life - 0.1f, 0.0f) : Part.Life;
}

// Moves a particle without motion data: constant velocity plus the part's upward lift.
void Drift(const FVormekFxPart& Part, FVormekFxParticle& Particle, float Seconds)
{
	// Uses the velocity from before the lift is added, and the half-square term makes up the
	// difference. A Lift of 10 from rest therefore rises 5 in one second, whether taken in one
	// step or two.
	Particle.Position += Particle.Velocity * double(Seconds) + FVector(0.0, 0.0, 0.5 * Part.Lift * Seconds * Seconds);
	Particle.Velocity.Z += double(Seconds * Part.Lift);
}
} // namespace

float VormekSkillFx::RandSigned(const FRandomStream& Stream)
{
	// A fraction of 0.75 gives 24576, then 4576 after the remainder, and finally -0.5424. Raw
	// values from 20000 up fold onto the low end, so results up to 0.2767 come about twice as
	// often as higher ones.
	const int32 Step = int32(Stream.GetFraction() * 32768.0f) % 20000 - 10000;
	return float(Step) * 0.0001f;
}

void FVormekFxPart::EmitParticle(const FRandomStream& Stream, FVector& OutPosition, FVector& OutVelocity) const
{
	OutPosition = FVector(0.0, 0.0, 0.0);
	OutVelocity = FVector(0.0, 0.0, 0.0);
	const FVector& D = Direction;
	// Two axes across the launch direction (perpendicular to it for a unit direction).
	const FVector V(-D.Z, 0.0, D.X);
	// Direction (1, 0, 0) gives V = (0, 0, 1) and U = (0, 1, 0).
	const FVector U(-D.X * D.Y, D.X * D.X + D.Z * D.Z, -D.Y * D.Z);
	switch (Mode)
	{
		case 1:
		case 3:
		case 5:
		{
			const float R1 = VormekSkillFx::RandSigned(Stream);
			const float R2 = VormekSkillFx::RandSigned(Stream);
			// Spreads the start over a square reaching Extent each way along both axes. Mode 3
			// then flies outward from the centre, while 1 and 5 follow Direction.
			OutPosition = (V * double(R1) + U * double(R2)) * double(Extent);
			OutVelocity = Mode == 3 ? UnitOrZero(OutPosition) * double(InitialSpeed) : D * double(InitialSpeed);
			break;
		}
		case 2:
		{
			const float R1 = VormekSkillFx::RandSigned(Stream);
			const float R2 = VormekSkillFx::RandSigned(Stream);
			const float R3 = VormekSkillFx::RandSigned(Stream);
			// Here Extent is the speed range on each axis and InitialSpeed plays no part.
			OutVelocity = FVector(R3, R1, R2) * double(Extent);
			break;
		}
		case 4:
		{
			const float R1 = VormekSkillFx::RandSigned(Stream);
			const float R2 = VormekSkillFx::RandSigned(Stream);
			// Extent is the sideways spread at distance 100 along a unit Direction: Extent 100
			// with R1 at -1 and R2 at 0 tilts the launch by 45 degrees.
			OutVelocity =
				UnitOrZero(D * 100.0 + (V * double(R1) + U * double(R2)) * double(Extent)) * double(InitialSpeed);
			break;
		}
		default:
			break;
	}
	if (SpeedVariation != 0.0f)
	{
		// The first draw sets the size of the change, the second its sign. With SpeedVariation
		// 0.2, F1 0.5 and F2 0.7 the velocity grows by about a tenth.
		const float F1 = Stream.GetFraction();
		const float F2 = Stream.GetFraction();
		const float K = float(int32(F1 * 32768.0f));
		const float Change = K * (1.0f / 32767.0f) * SpeedVariation;
		OutVelocity *= double(int32(F2 * 2.0f) == 1 ? 1.0f + Change : 1.0f - Change);
	}
}

// Acceleration is turned by the yaw and takes precedence over VelocityMultiplier. A multiplier of
// 0 counts as unset and leaves the velocity alone. Velocity changes first, so the move already
// uses the new one.
void FVormekFxPart::IntegrateParticle(FVector& Position, FVector& Velocity, float DeltaTime, float YawDegrees) const
{
	if (!(Acceleration == FVector(0.0, 0.0, 0.0)))
	{
		Velocity += TurnAboutZ(Acceleration, YawDegrees) * double(DeltaTime);
	}
	else if (VelocityMultiplier != 0.0f)
	{
		Velocity *= double(VelocityMultiplier);
	}
	Position += Velocity * double(DeltaTime);
}

// The rightmost turn applies first: Y, X, Z, then the yaw. Rotation is used as radians, while the
// yaw arrives in degrees.
FQuat FVormekFxPart::ComputeOrientation(float YawDegrees) const
{
	return AboutAxis(FVector(0.0, 0.0, 1.0), FMath::DegreesToRadians(double(YawDegrees))) *
		AboutAxis(FVector(0.0, 0.0, 1.0), -Rotation.Z) * AboutAxis(FVector(1.0, 0.0, 0.0), -Rotation.X) *
		AboutAxis(FVector(0.0, 1.0, 0.0), -Rotation.Y);
}

FTransform FVormekFxPart::ComputePlacement(
	const FVector& Origin, float YawDegrees, float Size, const FQuat* SocketRotation) const
{
	if (SocketRotation == nullptr)
	{
		const FQuat R = ComputeOrientation(YawDegrees);
		return FTransform(R, Origin + R.RotateVector(Offset), FVector(Size, Size, Size));
	}
	// The socket's frame as the old client's Euler angles, in single precision as it computed them.
	const FQuat Q = NormalizedOrIdentity(*SocketRotation);
	const float QX = float(Q.X);
	const float QY = float(Q.Y);
	const float QZ = float(Q.Z);
	const float QW = float(Q.W);
	const float R = -2.0f * (QY * QZ + QW * QX);
	// Rounding can push the value slightly past 1 even for a unit quaternion, and asin would then
	// return NaN.
	const float S = std::clamp(-R, -1.0f, 1.0f);
	const float A = -2.0f * (QW * QY + QZ * QX);
	const float B = 1.0f - 2.0f * QY * QY - 2.0f * QZ * QZ;
	constexpr float HalfPi = 1.57079632679f;
	// With Pitch at a right angle, heading and roll turn about the same line, so those branches
	// leave Roll at 0 and put the whole turn into Heading.
	float Heading = 0.0f;
	float Pitch = 0.0f;
	float Roll = 0.0f;
	if (R >= 0.9999f)
	{
		Heading = std::atan2(A, B);
		Pitch = HalfPi;
	}
	else
	{
		Pitch = std::asin(S);
		if (Pitch >= HalfPi)
		{
			Heading = std::atan2(A, B);
		}
		else if (Pitch > -HalfPi)
		{
			Heading = std::atan2(2.0f * QZ * QW - 2.0f * QX * QY, 1.0f - 2.0f * QX * QX - 2.0f * QZ * QZ);
			Roll = std::atan2(2.0f * QZ * QX - 2.0f * QW * QY, 1.0f - 2.0f * QX * QX - 2.0f * QY * QY);
		}
		else
		{
			Heading = -std::atan2(A, B);
		}
	}
	constexpr float Pi = 3.14159265359f;
	// The added Pi gives a half turn even for an identity socket and zero Rotation: Offset (1, 2,
	// 0) is mirrored to (1, -2, 0) and ends at (-1, 2, 0).
	const FQuat Turn = AboutAxis(FVector(0.0, 0.0, 1.0), double(Heading + Pi + float(Rotation.Z))) *
		AboutAxis(FVector(1.0, 0.0, 0.0), double(Pitch + float(Rotation.X))) *
		AboutAxis(FVector(0.0, 1.0, 0.0), double(-(Roll + float(Rotation.Y))));
	// The mirrored Y converts the old client's model axes; the offset is turned, not scaled.
	return FTransform(
		Turn, Origin + Turn.RotateVector(FVector(Offset.X, -Offset.Y, Offset.Z)), FVector(Size, -Size, Size));
}

void VormekSkillFx::StepParticles(const FVormekFxPart& Part, std::vector<FVormekFxParticle>& Particles,
	float& NextEmission, float Age, float DeltaTime, float CasterYawDegrees, const FVector& PartOrigin,
	const FRandomStream& Stream)
{
	for (FVormekFxParticle& Particle : Particles)
	{
		Particle.Age += DeltaTime;
		if (Part.bMotion)
		{
			Part.IntegrateParticle(Particle.Position, Particle.Velocity, DeltaTime, CasterYawDegrees);
		}
		else
		{
			Drift(Part, Particle, DeltaTime);
		}
	}
	const float Life = EffectiveLife(Part);
	// Removal comes before emission so that freed places count towards MaxParticlesPerPart.
	Particles.erase(std::remove_if(Particles.begin(), Particles.end(),
						[Life](const FVormekFxParticle& Particle) { return !(Particle.Age < Life); }),
		Particles.end());

	if (!Part.bEmit || Part.bMesh)
	{
		return;
	}
	const FVector Origin = PartOrigin + TurnAboutZ(Part.Offset, CasterYawDegrees);
	int32 Passes = 0;
	// With NextEmission 0.1, Every 0.1 and Age 0.35, this emits for 0.1, 0.2 and 0.3 and leaves
	// 0.4. The extra 0.0001 absorbs rounding from repeated addition, so an emission falling on To
	// is not lost.
	while (NextEmission >= 0.0f && NextEmission <= Age && NextEmission <= Part.To + 0.0001f &&
		Passes < MaxEmissionPassesPerFrame)
	{
		const float Lateness = std::max(Age - NextEmission, 0.0f);
		// A batch that would already be dead is skipped, but the schedule still moves on.
		if (Lateness < Life)
		{
			for (int32 Index = 0; Index < Part.Burst && int32(Particles.size()) < MaxParticlesPerPart; ++Index)
			{
				FVormekFxParticle Particle;
				if (Part.bMotion)
				{
					FVector Position;
					FVector Velocity;
					Part.EmitParticle(Stream, Position, Velocity);
					Particle.Position = Origin + Position;
					Particle.Velocity = Velocity;
					if (Lateness > 0.0f)
					{
						Part.IntegrateParticle(Particle.Position, Particle.Velocity, Lateness, CasterYawDegrees);
					}
					Particle.Age = Lateness;
					if (Part.BirthTimeVariation != 0.0f)
					{
						const double U = Stream.GetFraction();
						// Shifts only the age, not the movement already made. Life 2 with
						// variation 0.25 gives up to half a second either way, and a negative age
						// means a longer life.
						Particle.Age = float(double(Particle.Age) +
							(2.0 * U - 1.0) * double(Part.Life) * double(Part.BirthTimeVariation));
					}
				}
				else
				{
					const FVector Direction = Stream.GetUnitVector();
					const float U = Stream.GetFraction();
					Particle.Position = Origin + Direction * double(Part.Radius * U);
					Particle.Velocity = Stream.GetUnitVector() * double(Part.Speed);
					Drift(Part, Particle, Lateness);
					Particle.Age = Lateness;
				}
				Particles.push_back(Particle);
			}
		}
		NextEmission = Part.Every > 0.0f ? NextEmission + Part.Every : -1.0f;
		++Passes;
	}
	if (Passes == MaxEmissionPassesPerFrame)
	{
		// Drops the remaining backlog and resumes one interval after Age, so a tiny Every cannot
		// hold up the frame.
		NextEmission = Part.Every > 0.0f ? Age + Part.Every : -1.0f;
	}
}

FTransform VormekSkillFx::RebaseTransform(const FTransform& Offset, const FTransform& From, const FTransform& To)
{
	const FQuat Delta = NormalizedOrIdentity(To.GetRotation() * From.GetRotation().Inverse());
	// Dropping X and Y and renormalising leaves the turn about Z. A half turn about a level axis
	// has Z and W near zero, so no turn is applied. With From unrotated at the origin and To at
	// (10, 0, 0) turned 90 degrees, an Offset at (1, 0, 0) lands at (10, 1, 0).
	FQuat Twist(0.0, 0.0, Delta.Z, Delta.W);
	Twist = Delta.Z * Delta.Z + Delta.W * Delta.W > 1e-8 ? NormalizedOrIdentity(Twist) : FQuat(0.0, 0.0, 0.0, 1.0);
	return FTransform(Twist * Offset.GetRotation(),
		To.GetTranslation() + Twist.RotateVector(Offset.GetTranslation() - From.GetTranslation()), Offset.GetScale3D());
}

void FVormekFxMeshBuilder::AddQuad(const FVector& Center, const FVector& Right, const FVector& Up, const FColor& Color)
{
	// Taken before the insert, so that shapes can share the buffers: with four vertices present,
	// the triangles are 4, 5, 6 and 4, 6, 7.
	const int32 First = int32(Vertices.size());
	const FVector C = Center - ActorLocation;
	Vertices.insert(Vertices.end(), {C - Right - Up, C + Right - Up, C + Right + Up, C - Right + Up});
	UVs.insert(UVs.end(), {FVector2D(0.0, 1.0), FVector2D(1.0, 1.0), FVector2D(1.0, 0.0), FVector2D(0.0, 0.0)});
	Colors.insert(Colors.end(), 4, Color);
	Indices.insert(Indices.end(), {First, First + 1, First + 2, First, First + 2, First + 3});
}

void FVormekFxMeshBuilder::AddDisc(const FVector& Center, const FVector& AxisA, const FVector& AxisB,
	const FColor& CenterColor, const FColor& RimColor)
{
	constexpr int32 RimVertices = 20;
	const int32 First = int32(Vertices.size());
	const FVector C = Center - ActorLocation;
	Vertices.push_back(C);
	UVs.emplace_back(0.5, 0.5);
	Colors.push_back(CenterColor);
	for (int32 K = 0; K < RimVertices; ++K)
	{
		const float Angle = float(K) * 0.31415927f;
		const double Cos = std::cos(Angle);
		const double Sin = std::sin(Angle);
		Vertices.push_back(C + AxisA * Cos + AxisB * Sin);
		UVs.emplace_back((Cos + 1.0) * 0.5, 0.5 - Sin * 0.5);
		Colors.push_back(RimColor);
	}
	for (int32 K = 0; K < RimVertices; ++K)
	{
		// The remainder closes the fan: at K = 19 the last corner is First + 1 again, so no rim
		// vertex is doubled.
		Indices.insert(Indices.end(), {First, First + K + 1, First + (K + 1) % RimVertices + 1});
	}
}
