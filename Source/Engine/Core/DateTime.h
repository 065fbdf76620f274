#pragma once

#include "Core/CoreTypes.h"

#include <functional>
#include <string>
#include <string_view>

// A UTC instant in ticks of 100 ns since 0001-01-01, as the engine counts.
class FDateTime
{
public:
	FDateTime() = default;
	explicit FDateTime(int64 InTicks) : Ticks(InTicks) {}
	FDateTime(
		int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0, int32 Millisecond = 0);

	static FDateTime UtcNow();
	static FDateTime FromUnixTimestamp(int64 UnixSeconds);
	// "2026-12-19T03:25:00.000Z"; also accepts a "+hh:mm"/"-hh:mm" offset and no fraction.
	static bool ParseIso8601(std::string_view Text, FDateTime& OutDateTime);
	static bool Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond);

	int64 GetTicks() const { return Ticks; }
	int64 ToUnixTimestamp() const;
	double ToUnixTimestampDecimal() const;
	// "YYYY-MM-DDTHH:MM:SS.mmmZ"
	std::string ToIso8601() const;
	int32 GetYear() const;
	int32 GetMonth() const;
	int32 GetDay() const;
	int32 GetHour() const;
	int32 GetMinute() const;
	int32 GetSecond() const;
	int32 GetMillisecond() const;

	bool operator==(const FDateTime& Other) const { return Ticks == Other.Ticks; }
	bool operator<(const FDateTime& Other) const { return Ticks < Other.Ticks; }

	// Tests replace the wall clock; an empty function restores it.
	static void SetUtcNowOverride(std::function<FDateTime()> Override);

private:
	int64 Ticks = 0;
};

struct FPlatformTime
{
	// A monotonic clock in seconds.
	static double Seconds();
	// Tests replace the clock; an empty function restores it.
	static void SetSecondsOverride(std::function<double()> Override);
};
