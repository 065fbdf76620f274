/*
 * Holds the geometry side of the mesh components: which mesh, instances or sections they show,
 * their materials and their bounds. For skeletal meshes it also plays clips: ticking moves the
 * clip positions and marks the pose dirty, and the first read of bones or skinning matrices
 * evaluates it. That evaluation samples the current clip over the reference pose, blends in the
 * clip being left, chains bones to their parents and builds the matrices. Changes to geometry go
 * through OnGeometryChanged, and procedural sections also raise GeometryVersion.
 */
#include "GameFramework/MeshComponents.h"

#include "Assets/AssetTypes.h"

#include <algorithm>
#include <cmath>

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	// Setting the same mesh again returns false and raises no geometry change.
	if (NewMesh == StaticMesh)
	{
		return false;
	}
	StaticMesh = NewMesh;
	OnGeometryChanged();
	return true;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	const int32 MeshMaterials = StaticMesh ? int32(StaticMesh->MaterialSlotNames.size()) : 0;
	// Overrides may outnumber the mesh's slots: 2 slots with 3 overrides give 3.
	return std::max(MeshMaterials, int32(OverrideMaterials.size()));
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	// An override wins; an element without one falls through to the mesh's own material, and an
	// index outside both gives null.
	if (UMaterialInterface* Override = UPrimitiveComponent::GetMaterial(ElementIndex))
	{
		return Override;
	}
	if (StaticMesh && ElementIndex >= 0 && size_t(ElementIndex) < StaticMesh->Materials.size())
	{
		return StaticMesh->Materials[size_t(ElementIndex)];
	}
	return nullptr;
}

FBox UStaticMeshComponent::GetComponentBounds() const
{
	return StaticMesh && StaticMesh->Bounds.IsValid ? StaticMesh->Bounds.TransformBy(GetComponentTransform()) : FBox();
}

int32 UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform, bool bWorldSpace)
{
	// Instances are stored relative to the component, so a world-space transform is converted on
	// the way in and the instance then follows the component.
	Instances.push_back(
		bWorldSpace ? InstanceTransform.GetRelativeTransform(GetComponentTransform()) : InstanceTransform);
	OnGeometryChanged();
	return int32(Instances.size()) - 1;
}

std::vector<int32> UInstancedStaticMeshComponent::AddInstances(
	const std::vector<FTransform>& InstanceTransforms, bool bShouldReturnIndices, bool bWorldSpace, bool)
{
	std::vector<int32> Indices;
	const FTransform ComponentTransform = GetComponentTransform();
	for (const FTransform& Instance : InstanceTransforms)
	{
		if (bShouldReturnIndices)
		{
			// Taken before the push, so it is the index the instance is about to get: with 5
			// instances present, the first new one is 5.
			Indices.push_back(int32(Instances.size()));
		}
		Instances.push_back(bWorldSpace ? Instance.GetRelativeTransform(ComponentTransform) : Instance);
	}
	// One notification covers the whole batch, and an empty batch sends none.
	if (!InstanceTransforms.empty())
	{
		OnGeometryChanged();
	}
	return Indices;
}

bool UInstancedStaticMeshComponent::GetInstanceTransform(int32 Index, FTransform& OutTransform, bool bWorldSpace) const
{
	if (Index < 0 || size_t(Index) >= Instances.size())
	{
		return false;
	}
	// The left transform applies first: instance to component, then component to world. This
	// undoes the conversion made in AddInstance. OutTransform is left untouched when the index is
	// out of range.
	OutTransform = bWorldSpace ? Instances[size_t(Index)] * GetComponentTransform() : Instances[size_t(Index)];
	return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
	Instances.clear();
	OnGeometryChanged();
}

FBox UInstancedStaticMeshComponent::GetComponentBounds() const
{
	FBox Bounds;
	if (!StaticMesh || !StaticMesh->Bounds.IsValid)
	{
		return Bounds;
	}
	const FTransform ComponentTransform = GetComponentTransform();
	for (const FTransform& Instance : Instances)
	{
		// The box grows to hold the mesh's box at every instance, so the cost rises with the
		// instance count. With no instances the default box is returned.
		Bounds += StaticMesh->Bounds.TransformBy(Instance * ComponentTransform);
	}
	return Bounds;
}

namespace
{
using FAffine = std::array<double, 12>;

// The rows of the 3x4 matrix that scales, turns and moves as Transform does.
FAffine ToAffine(const FTransform& Transform)
{
	const FQuat& Q = Transform.GetRotation();
	const FVector& S = Transform.GetScale3D();
	const FVector& T = Transform.GetTranslation();
	const double X2 = Q.X + Q.X, Y2 = Q.Y + Q.Y, Z2 = Q.Z + Q.Z;
	const double XX = Q.X * X2, YY = Q.Y * Y2, ZZ = Q.Z * Z2, XY = Q.X * Y2, XZ = Q.X * Z2, YZ = Q.Y * Z2;
	const double WX = Q.W * X2, WY = Q.W * Y2, WZ = Q.W * Z2;
	// Row-major, with the translation at 3, 7 and 11. Scale multiplies the columns, so it acts
	// before the rotation: no rotation, scale 2 and a translation of 5 along X give a first row of
	// 2, 0, 0, 5.
	return {(1.0 - (YY + ZZ)) * S.X, (XY - WZ) * S.Y, (XZ + WY) * S.Z, T.X, (XY + WZ) * S.X, (1.0 - (XX + ZZ)) * S.Y,
		(YZ - WX) * S.Z, T.Y, (XZ - WY) * S.X, (YZ + WX) * S.Y, (1.0 - (XX + YY)) * S.Z, T.Z};
}

// Inverts the 3x3 part by its cofactors over the determinant, then derives the translation from
// that result. Unlike a plain transposition this also holds for scaled matrices.
FAffine InverseAffine(const FAffine& M)
{
	const double A = M[0], B = M[1], C = M[2], D = M[4], E = M[5], F = M[6], G = M[8], H = M[9], I = M[10];
	const double Det = A * (E * I - F * H) - B * (D * I - F * G) + C * (D * H - E * G);
	// A flattened matrix, such as one with a zero scale, has no inverse and would divide by zero.
	// The fallback undoes the translation alone; a uniform scale of 0.00005 also ends here, since
	// its cube is 1.25e-13.
	if (std::abs(Det) < 1e-12)
	{
		return {1, 0, 0, -M[3], 0, 1, 0, -M[7], 0, 0, 1, -M[11]};
	}
	const double R = 1.0 / Det;
	FAffine Out = {(E * I - F * H) * R, (C * H - B * I) * R, (B * F - C * E) * R, 0.0, (F * G - D * I) * R,
		(A * I - C * G) * R, (C * D - A * F) * R, 0.0, (D * H - E * G) * R, (B * G - A * H) * R, (A * E - B * D) * R,
		0.0};
	for (int32 Row = 0; Row < 3; ++Row)
	{
		// The inverse must carry the old translation back to the origin, so it is turned and
		// scaled by the inverse first. Scale 2 with translation 10 gives 0.5 and -5, which maps 10
		// to 0.
		Out[Row * 4 + 3] = -(Out[Row * 4] * M[3] + Out[Row * 4 + 1] * M[7] + Out[Row * 4 + 2] * M[11]);
	}
	return Out;
}

FVector ToVector(const FVector3f& V)
{
	return FVector(V.X, V.Y, V.Z);
}

FVector Lerp(const FVector3f& A, const FVector3f& B, double Alpha)
{
	return FVector(A.X + (B.X - A.X) * Alpha, A.Y + (B.Y - A.Y) * Alpha, A.Z + (B.Z - A.Z) * Alpha);
}

// Keys a few degrees apart blend as well by a normalised mix as along the arc, and for less work.
FQuat Interpolate(const FQuat& A, const FQuat& B, double Alpha)
{
	const double Cos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
	// For unit quaternions this is the cosine of half the angle between the rotations, so the
	// cheaper mix serves up to about 16 degrees. The absolute value is used because a quaternion
	// and its negative are the same rotation.
	if (std::abs(Cos) < 0.99)
	{
		return FQuat::Slerp(A, B, Alpha);
	}
	// Flipping B when the two point apart keeps the mix on the short way round; unflipped, nearly
	// opposite values would cancel towards zero length.
	const double Sign = Cos < 0.0 ? -1.0 : 1.0;
	const FQuat Mixed(A.X + (Sign * B.X - A.X) * Alpha, A.Y + (Sign * B.Y - A.Y) * Alpha,
		A.Z + (Sign * B.Z - A.Z) * Alpha, A.W + (Sign * B.W - A.W) * Alpha);
	// A straight mix of two unit quaternions comes out shorter than 1, so it is scaled back to
	// unit length.
	const double Scale = 1.0 / std::sqrt(Mixed.X * Mixed.X + Mixed.Y * Mixed.Y + Mixed.Z * Mixed.Z + Mixed.W * Mixed.W);
	return FQuat(Mixed.X * Scale, Mixed.Y * Scale, Mixed.Z * Scale, Mixed.W * Scale);
}

FQuat ToQuat(const FQuat4f& Q)
{
	return FQuat(Q.X, Q.Y, Q.Z, Q.W);
}

// Writes the clip's keys at Time over the bones they move; bones without keys keep what Pose
// holds (the reference pose).
void SampleTracks(const FAnimTracks& Tracks, float Time, std::vector<FTransform>& Pose)
{
	// Time in seconds becomes a fractional frame: 0.5 s at 25 samples per second is 12.5, so First
	// is 12, Next 13 and Alpha 0.5. Negative times hold the first frame, and times past the end
	// hold the last one.
	const double Frame = std::max(double(Time), 0.0) * double(Tracks.SampleRate);
	const int32 Last = Tracks.NumFrames - 1;
	const int32 First = std::min(int32(Frame), Last);
	const int32 Next = std::min(First + 1, Last);
	const double Alpha = First == Last ? 0.0 : std::clamp(Frame - double(First), 0.0, 1.0);
	for (const FBoneTrack& Track : Tracks.Tracks)
	{
		// The clip may name bones that this pose does not have; such tracks are skipped.
		if (size_t(Track.BoneIndex) >= Pose.size())
		{
			continue;
		}
		FTransform& Bone = Pose[size_t(Track.BoneIndex)];
		// A single key holds for the whole clip, and no keys leave the bone alone. Longer tracks
		// are indexed by frame number, so they need a key for every frame. Rotation and scale
		// below follow the same scheme.
		if (Track.Translations.size() == 1)
		{
			Bone.SetTranslation(ToVector(Track.Translations[0]));
		}
		else if (!Track.Translations.empty())
		{
			Bone.SetTranslation(Lerp(Track.Translations[size_t(First)], Track.Translations[size_t(Next)], Alpha));
		}
		if (Track.Rotations.size() == 1)
		{
			Bone.SetRotation(ToQuat(Track.Rotations[0]));
		}
		else if (!Track.Rotations.empty())
		{
			Bone.SetRotation(
				Interpolate(ToQuat(Track.Rotations[size_t(First)]), ToQuat(Track.Rotations[size_t(Next)]), Alpha));
		}
		if (Track.Scales.size() == 1)
		{
			Bone.SetScale3D(ToVector(Track.Scales[0]));
		}
		else if (!Track.Scales.empty())
		{
			Bone.SetScale3D(Lerp(Track.Scales[size_t(First)], Track.Scales[size_t(Next)], Alpha));
		}
	}
}

// The tracks of Clip when it plays on Skeleton; null when it has none or belongs to another.
const FAnimTracks* TracksOn(const UAnimSequence* Clip, const USkeleton* Skeleton)
{
	// Track bone indices mean something only on the skeleton the clip was made for, hence the
	// identity test.
	return Clip && Skeleton && Clip->GetSkeleton() == Skeleton ? Clip->GetTracks() : nullptr;
}
} // namespace

USkeletalMeshComponent::USkeletalMeshComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void USkeletalMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose)
{
	// Setting the same mesh again is not skipped: it puts the section visibility back to the
	// asset's and forces the pose buffers to be rebuilt.
	SkeletalMesh = NewMesh;
	HiddenSections.clear();
	// Sections start as the mesh asset says.
	for (size_t Lod = 0; NewMesh && Lod < NewMesh->LodSections.size(); ++Lod)
	{
		for (size_t Section = 0; Section < NewMesh->LodSections[Lod].size(); ++Section)
		{
			if (!NewMesh->LodSections[Lod][Section].bVisible)
			{
				HiddenSections.emplace_back(int32(Lod), int32(Section));
			}
		}
	}
	// Without a reinit the clip position and any running blend carry over to the new mesh.
	if (bReinitPose)
	{
		Position = 0.0f;
		// No blend is running when the two are equal; TickPose and EvaluatePose both test
		// BlendElapsed < BlendTime.
		BlendTime = BlendElapsed = 0.0f;
	}
	// The pose's buffers are made when it is first read: a server's meshes never need them.
	InverseRefPose.clear();
	MarkPoseDirty();
	OnGeometryChanged();
}

void USkeletalMeshComponent::PlayAnimation(UAnimSequence* Clip, bool bInLooping, float BlendInTime)
{
	BlendTime = BlendElapsed = 0.0f;
	// A blend needs a clip to come from; otherwise the new one starts at full weight.
	if (BlendInTime > 0.0f && PlayingClip)
	{
		// The outgoing clip's state must be saved here, before the lines below overwrite it. It
		// keeps advancing during the blend if it was playing.
		BlendFrom = {PlayingClip, Position, bLooping};
		bBlendFromPlaying = bPlaying;
		BlendTime = BlendInTime;
	}
	PlayingClip = Clip;
	bLooping = bInLooping;
	// A null Clip stops playback, and the pose returns to the reference pose, through the blend if
	// one was started.
	bPlaying = Clip != nullptr;
	Position = 0.0f;
	PlayRate = 1.0f;
	MarkPoseDirty();
}

void USkeletalMeshComponent::SetPosition(float InPosition)
{
	// Not clamped here; SampleTracks holds the end frames for positions outside the clip.
	Position = InPosition;
	MarkPoseDirty();
}

bool USkeletalMeshComponent::ShouldTickPose() const
{
	if (VisibilityBasedAnimTickOption == EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered ||
		VisibilityBasedAnimTickOption == EVisibilityBasedAnimTickOption::OnlyTickMontagesWhenNotRendered)
	{
		// With these options an unseen mesh does not tick its pose, so its clip positions and
		// blend stand still and resume from there.
		return WasRecentlyRendered();
	}
	return true;
}

void USkeletalMeshComponent::TickComponent(float DeltaTime)
{
	if (ShouldTickPose())
	{
		TickPose(DeltaTime);
	}
}

// Moves one clip state forward by PlayRate, which the playing clip and the one being blended out
// share. Looping clips wrap; others stop at the end they reach and clear the playing flag.
void USkeletalMeshComponent::AdvanceClip(FClipState& State, float DeltaTime, bool& bInOutPlaying) const
{
	if (!bInOutPlaying || !State.Clip)
	{
		return;
	}
	State.Position += DeltaTime * PlayRate;
	const float Length = State.Clip->GetPlayLength();
	if (State.Position >= Length || State.Position < 0.0f)
	{
		if (State.bLooping && Length > 0.0f)
		{
			// With a Length of 2, position 4.5 wraps to 0.5. When playing backwards fmod keeps the
			// sign, so -0.5 stays -0.5 and needs Length added to become 1.5.
			State.Position = std::fmod(State.Position, Length);
			if (State.Position < 0.0f)
			{
				State.Position += Length;
			}
		}
		else
		{
			// Clips of zero length come here even when looping, since fmod by zero gives no usable
			// position.
			State.Position = State.Position < 0.0f ? 0.0f : Length;
			bInOutPlaying = false;
		}
	}
}

void USkeletalMeshComponent::TickPose(float DeltaTime)
{
	// Read before the blend advances, so the step that completes it still marks the pose dirty.
	// Otherwise a mesh whose new clip is not playing would keep the last partly blended pose.
	const bool bWasBlending = BlendElapsed < BlendTime;
	if (bWasBlending)
	{
		AdvanceClip(BlendFrom, DeltaTime, bBlendFromPlaying);
		BlendElapsed = std::min(BlendElapsed + DeltaTime, BlendTime);
	}
	if (!bPlaying || !PlayingClip)
	{
		if (bWasBlending)
		{
			MarkPoseDirty();
		}
		return;
	}
	// The playing clip lives in separate members, so it is packed into a state for AdvanceClip and
	// its position is copied back.
	FClipState State{PlayingClip, Position, bLooping};
	AdvanceClip(State, DeltaTime, bPlaying);
	Position = State.Position;
	MarkPoseDirty();
}

// Rebuilds the cached pose if something marked it dirty, so repeated reads between changes cost
// one evaluation. Being const, it writes only cached results. With no mesh or skeleton the bone
// count is 0 and the buffers end up empty.
void USkeletalMeshComponent::EvaluatePose() const
{
	if (!bPoseDirty)
	{
		return;
	}
	bPoseDirty = false;
	// Counts real evaluations, so a changed number means that the matrices were rebuilt.
	++PoseRevision;
	const USkeleton* Skeleton = SkeletalMesh ? SkeletalMesh->GetSkeleton() : nullptr;
	const size_t BoneCount = Skeleton ? Skeleton->Bones.size() : 0;
	// SetSkeletalMesh empties InverseRefPose, so a new skeleton with the same bone count still
	// gets its own inverses. They depend on the reference pose alone and are kept between
	// evaluations.
	if (InverseRefPose.size() != BoneCount)
	{
		LocalPose.resize(BoneCount);
		BlendFromPose.resize(BoneCount);
		ComponentSpacePose.resize(BoneCount);
		SkinningMatrices.resize(BoneCount);
		InverseRefPose.resize(BoneCount);
		for (size_t Bone = 0; Bone < BoneCount; ++Bone)
		{
			InverseRefPose[Bone] = InverseAffine(ToAffine(Skeleton->GetRefPoseComponentSpace()[Bone]));
		}
	}
	for (size_t Bone = 0; Bone < BoneCount; ++Bone)
	{
		// Every evaluation restarts from the reference pose, because SampleTracks writes only the
		// bones that have keys; without this the others would keep values from an earlier clip.
		LocalPose[Bone] = Skeleton->Bones[Bone].LocalPose;
	}
	if (const FAnimTracks* Tracks = TracksOn(PlayingClip, Skeleton))
	{
		SampleTracks(*Tracks, Position, LocalPose);
	}
	if (BlendElapsed < BlendTime)
	{
		for (size_t Bone = 0; Bone < BoneCount; ++Bone)
		{
			// The outgoing side also starts from the reference pose, so bones that just one of the
			// clips moves blend to or from it.
			BlendFromPose[Bone] = Skeleton->Bones[Bone].LocalPose;
		}
		if (const FAnimTracks* Tracks = TracksOn(BlendFrom.Clip, Skeleton))
		{
			SampleTracks(*Tracks, BlendFrom.Position, BlendFromPose);
		}
		// The weight of the new clip: 0.1 s into a 0.4 s blend gives 0.25. BlendTime cannot be
		// zero here, since the test above needs it to exceed BlendElapsed.
		const double Alpha = double(BlendElapsed) / double(BlendTime);
		for (size_t Bone = 0; Bone < BoneCount; ++Bone)
		{
			const FTransform& From = BlendFromPose[Bone];
			FTransform& To = LocalPose[Bone];
			To.SetTranslation(From.GetTranslation() + (To.GetTranslation() - From.GetTranslation()) * Alpha);
			To.SetScale3D(From.GetScale3D() + (To.GetScale3D() - From.GetScale3D()) * Alpha);
			To.SetRotation(Interpolate(From.GetRotation(), To.GetRotation(), Alpha));
		}
	}
	for (size_t Bone = 0; Bone < BoneCount; ++Bone)
	{
		// Parents come before their children.
		const int32 Parent = Skeleton->Bones[Bone].ParentIndex;
		// A parent's entry is ready only if it comes earlier in the array. Roots, with a negative
		// parent, take their local pose as it is, and so does a bone whose parent index is not
		// below its own.
		ComponentSpacePose[Bone] = Parent >= 0 && size_t(Parent) < Bone
			? LocalPose[Bone] * ComponentSpacePose[size_t(Parent)]
			: LocalPose[Bone];
		// The skinning matrix is Current times Inverse: it takes a vertex from the reference pose
		// into the bone's space and out again at the bone's present place. In the reference pose
		// itself the two cancel, leaving vertices where they were.
		const FAffine Current = ToAffine(ComponentSpacePose[Bone]);
		const FAffine& Inverse = InverseRefPose[Bone];
		FMatrix3x4f& Out = SkinningMatrices[Bone];
		for (int32 Row = 0; Row < 3; ++Row)
		{
			const double* R = &Current[size_t(Row) * 4];
			for (int32 Column = 0; Column < 4; ++Column)
			{
				// Both matrices have an implied fourth row of 0, 0, 0, 1, so the current
				// translation R[3] is added in the last column alone.
				const double Value = R[0] * Inverse[size_t(Column)] + R[1] * Inverse[size_t(4 + Column)] +
					R[2] * Inverse[size_t(8 + Column)] + (Column == 3 ? R[3] : 0.0);
				Out.M[Row][Column] = float(Value);
			}
		}
	}
}

const std::vector<FTransform>& USkeletalMeshComponent::GetComponentSpaceTransforms() const
{
	// Brings the cache up to date first. The returned reference is to that cache, so a later
	// evaluation changes its contents.
	EvaluatePose();
	return ComponentSpacePose;
}

const std::vector<FMatrix3x4f>& USkeletalMeshComponent::GetSkinningMatrices() const
{
	EvaluatePose();
	return SkinningMatrices;
}

int32 USkeletalMeshComponent::GetBoneIndex(FName BoneName) const
{
	return SkeletalMesh && SkeletalMesh->Skeleton ? SkeletalMesh->Skeleton->FindBoneIndex(BoneName) : INDEX_NONE;
}

int32 USkeletalMeshComponent::GetNumBones() const
{
	return SkeletalMesh && SkeletalMesh->GetSkeleton() ? SkeletalMesh->GetSkeleton()->GetNumBones() : 0;
}

bool USkeletalMeshComponent::DoesSocketExist(FName SocketName) const
{
	// Bone names count as sockets, as they do in GetSocketTransform.
	return SkeletalMesh && (SkeletalMesh->FindSocket(SocketName) || GetBoneIndex(SocketName) != INDEX_NONE);
}

FTransform USkeletalMeshComponent::GetSocketTransform(FName SocketName) const
{
	if (!SkeletalMesh)
	{
		return GetComponentTransform();
	}
	FName Bone = SocketName;
	FTransform Local = FTransform::Identity;
	// A socket is looked up first, and a name that is none is tried as a bone. A socket sharing a
	// bone's name therefore wins, with its offset.
	if (const FMeshSocket* Socket = SkeletalMesh->FindSocket(SocketName))
	{
		Bone = Socket->BoneName;
		Local = Socket->RelativeTransform;
	}
	const int32 Index = GetBoneIndex(Bone);
	const std::vector<FTransform>& Pose = GetComponentSpaceTransforms();
	if (Index == INDEX_NONE || size_t(Index) >= Pose.size())
	{
		// An unknown name gives the component's own transform rather than an error;
		// DoesSocketExist tells the cases apart.
		return GetComponentTransform();
	}
	// Applied from left to right: socket offset, bone in component space, component in world.
	return Local * Pose[size_t(Index)] * GetComponentTransform();
}

FTransform USkeletalMeshComponent::GetRefPoseSocketTransform(FName SocketName) const
{
	FTransform Local;
	// Reads the mesh asset and does not evaluate the pose, so the playing clip has no influence.
	if (SkeletalMesh && SkeletalMesh->GetRefPoseTransform(SocketName, Local))
	{
		return Local * GetComponentTransform();
	}
	return GetComponentTransform();
}

int32 USkeletalMeshComponent::GetNumMaterials() const
{
	const int32 MeshMaterials = SkeletalMesh ? int32(SkeletalMesh->MaterialSlotNames.size()) : 0;
	return std::max(MeshMaterials, int32(OverrideMaterials.size()));
}

UMaterialInterface* USkeletalMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (UMaterialInterface* Override = UPrimitiveComponent::GetMaterial(ElementIndex))
	{
		return Override;
	}
	if (SkeletalMesh && ElementIndex >= 0 && size_t(ElementIndex) < SkeletalMesh->Materials.size())
	{
		return SkeletalMesh->Materials[size_t(ElementIndex)];
	}
	return nullptr;
}

int32 USkeletalMeshComponent::GetMaterialIndex(FName SlotName) const
{
	if (!SkeletalMesh)
	{
		return INDEX_NONE;
	}
	for (size_t Index = 0; Index < SkeletalMesh->MaterialSlotNames.size(); ++Index)
	{
		if (SkeletalMesh->MaterialSlotNames[Index] == SlotName)
		{
			return int32(Index);
		}
	}
	return INDEX_NONE;
}

std::vector<FName> USkeletalMeshComponent::GetMaterialSlotNames() const
{
	return SkeletalMesh ? SkeletalMesh->MaterialSlotNames : std::vector<FName>();
}

void USkeletalMeshComponent::ShowMaterialSection(int32, int32 SectionIndex, bool bShow, int32 Lod)
{
	const int32 LodCount = SkeletalMesh ? int32(SkeletalMesh->LodSections.size()) : 0;
	// A negative Lod means every level: with 3 levels -1 covers 0 to 2, while 1 covers level 1
	// alone. Level 0 is covered even when there is no mesh.
	for (int32 Level = (Lod < 0 ? 0 : Lod); Level < (Lod < 0 ? std::max(LodCount, 1) : Lod + 1); ++Level)
	{
		// Removing the pair first keeps it listed at most once, so hiding twice is undone by
		// showing once.
		std::erase(HiddenSections, std::make_pair(Level, SectionIndex));
		if (!bShow)
		{
			HiddenSections.emplace_back(Level, SectionIndex);
		}
	}
}

bool USkeletalMeshComponent::IsMaterialSectionShown(int32 SectionIndex, int32 Lod) const
{
	return std::find(HiddenSections.begin(), HiddenSections.end(), std::make_pair(Lod, SectionIndex)) ==
		HiddenSections.end();
}

FBox USkeletalMeshComponent::GetComponentBounds() const
{
	return SkeletalMesh && SkeletalMesh->Bounds.IsValid ? SkeletalMesh->Bounds.TransformBy(GetComponentTransform())
														: FBox();
}

void UProceduralMeshComponent::CreateMeshSection(int32 SectionIndex, const std::vector<FVector>& Vertices,
	const std::vector<int32>& Triangles, const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
	const std::vector<FColor>& VertexColors, const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision)
{
	// The index sets the size of Sections, so the upper limit also caps how far one call can grow
	// it.
	if (SectionIndex < 0 || SectionIndex > 65535)
	{
		return;
	}
	if (size_t(SectionIndex) >= Sections.size())
	{
		// Any gap is filled with default sections: creating section 3 first also makes 0 to 2.
		Sections.resize(size_t(SectionIndex) + 1);
	}
	FProcMeshSection& Section = Sections[size_t(SectionIndex)];
	// Starting afresh drops the old section's triangles, bounds and visibility setting.
	Section = FProcMeshSection();
	Section.Vertices = Vertices;
	// Triangles that name a missing vertex are dropped, whole.
	for (size_t Index = 0; Index + 2 < Triangles.size(); Index += 3)
	{
		// Indices left over after the last full triple are ignored: 7 indices give at most 2
		// triangles.
		const int32 A = Triangles[Index], B = Triangles[Index + 1], C = Triangles[Index + 2];
		if (A >= 0 && B >= 0 && C >= 0 && size_t(A) < Vertices.size() && size_t(B) < Vertices.size() &&
			size_t(C) < Vertices.size())
		{
			Section.Triangles.insert(Section.Triangles.end(), {A, B, C});
		}
	}
	Section.Normals = Normals;
	Section.UV0 = UV0;
	Section.VertexColors = VertexColors;
	Section.Tangents = Tangents;
	Section.bEnableCollision = bCreateCollision;
	for (const FVector& Vertex : Vertices)
	{
		Section.Bounds += Vertex;
	}
	++GeometryVersion;
	OnGeometryChanged();
}

void UProceduralMeshComponent::UpdateMeshSection(int32 SectionIndex, const std::vector<FVector>& Vertices,
	const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0, const std::vector<FColor>& VertexColors,
	const std::vector<FProcMeshTangent>& Tangents)
{
	if (SectionIndex < 0 || size_t(SectionIndex) >= Sections.size())
	{
		return;
	}
	FProcMeshSection& Section = Sections[size_t(SectionIndex)];
	// The triangles kept from CreateMeshSection index these vertices, so positions are replaced
	// only by the same number of them. The other arrays are replaced when not empty, and an empty
	// one keeps the old data.
	if (!Vertices.empty() && Vertices.size() == Section.Vertices.size())
	{
		Section.Vertices = Vertices;
		// Emptied first, since adding points can only grow a box and the mesh may have shrunk.
		Section.Bounds = FBox();
		for (const FVector& Vertex : Vertices)
		{
			Section.Bounds += Vertex;
		}
	}
	if (!Normals.empty())
	{
		Section.Normals = Normals;
	}
	if (!UV0.empty())
	{
		Section.UV0 = UV0;
	}
	if (!VertexColors.empty())
	{
		Section.VertexColors = VertexColors;
	}
	if (!Tangents.empty())
	{
		Section.Tangents = Tangents;
	}
	++GeometryVersion;
	OnGeometryChanged();
}

void UProceduralMeshComponent::ClearMeshSection(int32 SectionIndex)
{
	if (SectionIndex >= 0 && size_t(SectionIndex) < Sections.size())
	{
		// The slot stays, so the indices of later sections do not shift and GetProcMeshSection
		// still returns an empty section for it.
		Sections[size_t(SectionIndex)] = FProcMeshSection();
		++GeometryVersion;
		OnGeometryChanged();
	}
}

void UProceduralMeshComponent::ClearAllMeshSections()
{
	Sections.clear();
	++GeometryVersion;
	OnGeometryChanged();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility)
{
	if (SectionIndex >= 0 && size_t(SectionIndex) < Sections.size())
	{
		// The geometry is untouched, so GeometryVersion stays as it is, and a hidden section still
		// counts in GetComponentBounds.
		Sections[size_t(SectionIndex)].bSectionVisible = bNewVisibility;
	}
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex) const
{
	// Points into Sections, so ClearAllMeshSections ends its life; fetch it again after changing
	// the sections.
	return SectionIndex >= 0 && size_t(SectionIndex) < Sections.size() ? &Sections[size_t(SectionIndex)] : nullptr;
}

FBox UProceduralMeshComponent::GetComponentBounds() const
{
	FBox Local;
	for (const FProcMeshSection& Section : Sections)
	{
		Local += Section.Bounds;
	}
	return Local.IsValid ? Local.TransformBy(GetComponentTransform()) : FBox();
}
