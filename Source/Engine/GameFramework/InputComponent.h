#pragma once

#include "GameFramework/ActorComponent.h"
#include "Input/InputCoreTypes.h"

#include <functional>
#include <vector>

// Bindings of an actor's input: axes by mapping name (read every frame), actions by mapping name
// and keys or chords directly (run on press or release). A consuming binding stops the key from
// reaching input components lower in the stack.
class UInputComponent : public UActorComponent
{
	DECLARE_CLASS(UInputComponent, UActorComponent)

public:
	struct FAxisBinding
	{
		FName AxisName;
		std::function<void(float)> Handler;
		float AxisValue = 0.0f;
	};
	struct FKeyBinding
	{
		FInputChord Chord;
		EInputEvent Event = IE_Pressed;
		std::function<void()> Handler;
		bool bConsumeInput = true;
	};
	struct FActionBinding
	{
		FName ActionName;
		EInputEvent Event = IE_Pressed;
		std::function<void()> Handler;
		bool bConsumeInput = true;
	};

	template <typename T>
	FAxisBinding& BindAxis(FName AxisName, T* Object, void (T::*Method)(float))
	{
		return BindAxis(AxisName, [Object, Method](float Value) { (Object->*Method)(Value); });
	}
	FAxisBinding& BindAxis(FName AxisName, std::function<void(float)> Handler);

	template <typename T>
	FKeyBinding& BindKey(const FInputChord& Chord, EInputEvent Event, T* Object, void (T::*Method)())
	{
		return BindKey(Chord, Event, [Object, Method] { (Object->*Method)(); });
	}
	template <typename T>
	FKeyBinding& BindKey(const FKey& Key, EInputEvent Event, T* Object, void (T::*Method)())
	{
		return BindKey(FInputChord(Key), Event, [Object, Method] { (Object->*Method)(); });
	}
	FKeyBinding& BindKey(const FInputChord& Chord, EInputEvent Event, std::function<void()> Handler);

	template <typename T>
	FActionBinding& BindAction(FName ActionName, EInputEvent Event, T* Object, void (T::*Method)())
	{
		return BindAction(ActionName, Event, [Object, Method] { (Object->*Method)(); });
	}
	FActionBinding& BindAction(FName ActionName, EInputEvent Event, std::function<void()> Handler);

	void ClearActionBindings() { ActionBindings.clear(); }
	void ClearBindings();
	const std::vector<FAxisBinding>& GetAxisBindings() const { return AxisBindings; }
	const std::vector<FKeyBinding>& GetKeyBindings() const { return KeyBindings; }
	const std::vector<FActionBinding>& GetActionBindings() const { return ActionBindings; }
	int32 GetNumActionBindings() const { return int32(ActionBindings.size()); }
	float GetAxisValue(FName AxisName) const;

	// Dispatch, called by the player controller's input stack. The modifier flags say which of
	// Shift, Ctrl and Alt are held. True when a binding consumed the key.
	bool ProcessKey(const FKey& Key, EInputEvent Event, bool bShift, bool bCtrl, bool bAlt);
	// Runs every axis binding with the value its mapped keys give now.
	void ProcessAxes(const std::function<float(FName)>& AxisValueOf);

	// The stack's priority: higher first.
	int32 Priority = 0;
	bool bBlockInput = false;

private:
	std::vector<FAxisBinding> AxisBindings;
	std::vector<FKeyBinding> KeyBindings;
	std::vector<FActionBinding> ActionBindings;
};
