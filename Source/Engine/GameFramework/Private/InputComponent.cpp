/*
 * Stores axis, key and action handlers and runs them when input arrives. The Bind calls append an
 * entry and return a reference to it, so the caller can adjust it. ProcessKey matches one key
 * event against the key bindings first, then against the action bindings, whose names it resolves
 * to chords through FInputSettings. ProcessAxes asks its caller for axis values, stores them for
 * GetAxisValue and passes them to the handlers. Handlers run inside these calls.
 */
#include "GameFramework/InputComponent.h"

UInputComponent::FAxisBinding& UInputComponent::BindAxis(FName AxisName, std::function<void(float)> Handler)
{
	AxisBindings.push_back(FAxisBinding{AxisName, std::move(Handler), 0.0f});
	return AxisBindings.back();
}

UInputComponent::FKeyBinding& UInputComponent::BindKey(
	const FInputChord& Chord, EInputEvent Event, std::function<void()> Handler)
{
	KeyBindings.push_back(FKeyBinding{Chord, Event, std::move(Handler), true});
	return KeyBindings.back();
}

UInputComponent::FActionBinding& UInputComponent::BindAction(
	FName ActionName, EInputEvent Event, std::function<void()> Handler)
{
	ActionBindings.push_back(FActionBinding{ActionName, Event, std::move(Handler), true});
	return ActionBindings.back();
}

void UInputComponent::ClearBindings()
{
	AxisBindings.clear();
	KeyBindings.clear();
	ActionBindings.clear();
}

float UInputComponent::GetAxisValue(FName AxisName) const
{
	for (const FAxisBinding& Binding : AxisBindings)
	{
		if (Binding.AxisName == AxisName)
		{
			return Binding.AxisValue;
		}
	}
	return 0.0f;
}

bool UInputComponent::ProcessKey(const FKey& Key, EInputEvent Event, bool bShift, bool bCtrl, bool bAlt)
{
	bool bConsumed = false;
	// Bindings may be added while a handler runs; walk by index over a fixed count.
	const size_t KeyCount = KeyBindings.size();
	for (size_t Index = 0; Index < KeyCount && Index < KeyBindings.size(); ++Index)
	{
		// A copy, because the handler may clear or extend KeyBindings while it runs, and Binding
		// is read again afterwards.
		const FKeyBinding Binding = KeyBindings[Index];
		// A chord matches only with exactly its modifiers, so Shift+1 and 1 are different bindings.
		if (Binding.Chord.Key == Key && Binding.Event == Event && Binding.Chord.bShift == bShift &&
			Binding.Chord.bCtrl == bCtrl && Binding.Chord.bAlt == bAlt)
		{
			if (Binding.Handler)
			{
				Binding.Handler();
			}
			bConsumed |= Binding.bConsumeInput;
		}
	}
	const size_t ActionCount = ActionBindings.size();
	for (size_t Index = 0; Index < ActionCount && Index < ActionBindings.size(); ++Index)
	{
		const FActionBinding Binding = ActionBindings[Index];
		if (Binding.Event != Event)
		{
			continue;
		}
		for (const FInputActionKeyMapping& Mapping : FInputSettings::Get().ActionMappings)
		{
			if (Mapping.ActionName == Binding.ActionName && Mapping.Key == Key && Mapping.bShift == bShift &&
				Mapping.bCtrl == bCtrl && Mapping.bAlt == bAlt)
			{
				if (Binding.Handler)
				{
					Binding.Handler();
				}
				bConsumed |= Binding.bConsumeInput;
				// One matching mapping is enough: an action mapped twice to the same chord still
				// fires once per event.
				break;
			}
		}
	}
	// A consuming match does not stop the loops above; it only makes the result true. bBlockInput
	// gives true even when nothing matched.
	return bConsumed || bBlockInput;
}

void UInputComponent::ProcessAxes(const std::function<float(FName)>& AxisValueOf)
{
	for (size_t Index = 0; Index < AxisBindings.size(); ++Index)
	{
		const float Value = AxisValueOf(AxisBindings[Index].AxisName);
		AxisBindings[Index].AxisValue = Value;
		// Copied so that the handler stays alive if it clears the bindings it was called from.
		const auto Handler = AxisBindings[Index].Handler;
		if (Handler)
		{
			Handler(Value);
		}
	}
}
