/*
 * Represents instants as 100-nanosecond ticks since 0001-01-01 and converts them to and from
 * calendar fields, Unix time and ISO 8601 text. The constructor turns a date into days with
 * DaysFromCivil, and the date getters reverse that with CivilFromDays. ParseIso8601 checks its
 * fields with Validate before it constructs anything. UtcNow and FPlatformTime::Seconds ask an
 * override function first, if one is set, and the real clock otherwise.
 */
#include "Core/DateTime.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include <chrono>

namespace
{
constexpr int64 TicksPerMillisecond = 10000;
constexpr int64 TicksPerSecond = 10000000;
constexpr int64 TicksPerDay = TicksPerSecond * 86400;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64 UnixEpochDays = 719162;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64 DaysFromCivil(int64 Year, int64 Month, int64 Day)
{
	// Years are counted from March, so January and February belong to the year before and a leap
	// day falls at its very end.
	Year -= Month <= 2 ? 1 : 0;
	// Division cuts towards zero, so negative years are shifted by 399 to round down.
	const int64 Era = (Year >= 0 ? Year : Year - 399) / 400;
	const int64 YearOfEra = Year - Era * 400;
	// With March as month 0, (153 * M + 2) / 5 gives the days before a month: 0 for March, 31 for
	// April, 306 for January.
	const int64 DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
	const int64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
	// An era of 400 years has 146097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 = 719468,
	// which gives day 0.
	return Era * 146097 + DayOfEra - 719468;
}

void CivilFromDays(int64 Days, int32& OutYear, int32& OutMonth, int32& OutDay)
{
	Days += 719468;
	const int64 Era = (Days >= 0 ? Days : Days - 146096) / 146097;
	const int64 DayOfEra = Days - Era * 146097;
	// Leap days are taken out before dividing by 365. Day 1460, the 29 February that ends year 3,
	// gives 1459 / 365 = 3; without the correction it would be 4.
	const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
	const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
	const int64 MonthPart = (5 * DayOfYear + 2) / 153;
	OutDay = int32(DayOfYear - (153 * MonthPart + 2) / 5 + 1);
	// Month parts 10 and 11 are January and February, which the next line moves to the following
	// calendar year.
	OutMonth = int32(MonthPart < 10 ? MonthPart + 3 : MonthPart - 9);
	OutYear = int32(YearOfEra + Era * 400 + (OutMonth <= 2 ? 1 : 0));
}

bool IsLeapYear(int32 Year)
{
	return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int32 DaysInMonth(int32 Year, int32 Month)
{
	static const int32 Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	// Month must be 1 to 12, as it indexes the table.
	return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

std::function<FDateTime()>& UtcOverride()
{
	static std::function<FDateTime()> Override;
	return Override;
}

std::function<double()>& SecondsOverride()
{
	static std::function<double()> Override;
	return Override;
}

// Reads exactly Count digits at Index.
bool ReadDigits(std::string_view Text, size_t& Index, size_t Count, int32& OutValue)
{
	if (Index + Count > Text.size())
	{
		return false;
	}
	int32 Value = 0;
	// Index and OutValue change only after every digit has been read.
	for (size_t Offset = 0; Offset < Count; ++Offset)
	{
		const char C = Text[Index + Offset];
		if (!Str::IsDigit(C))
		{
			return false;
		}
		Value = Value * 10 + (C - '0');
	}
	Index += Count;
	OutValue = Value;
	return true;
}

// Moves on only after a match, so callers can try one character after another at the same place.
bool ReadChar(std::string_view Text, size_t& Index, char Expected)
{
	if (Index < Text.size() && Text[Index] == Expected)
	{
		++Index;
		return true;
	}
	return false;
}
} // namespace

bool FDateTime::Validate(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	// The month range is tested before DaysInMonth uses it; && keeps that order.
	return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 && Day <= DaysInMonth(Year, Month) &&
		Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59 && Millisecond >= 0 &&
		Millisecond <= 999;
}

// Does not check its arguments; input from outside goes through Validate first, as in
// ParseIso8601.
FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
	const int64 Days = DaysFromCivil(Year, Month, Day) + UnixEpochDays;
	Ticks = Days * TicksPerDay + int64(Hour) * 3600 * TicksPerSecond + int64(Minute) * 60 * TicksPerSecond +
		int64(Second) * TicksPerSecond + int64(Millisecond) * TicksPerMillisecond;
}

FDateTime FDateTime::UtcNow()
{
	if (UtcOverride())
	{
		return UtcOverride()();
	}
	const auto Now = std::chrono::system_clock::now().time_since_epoch();
	const int64 Micro = std::chrono::duration_cast<std::chrono::microseconds>(Now).count();
	// One microsecond is ten ticks.
	return FDateTime(UnixEpochDays * TicksPerDay + Micro * 10);
}

void FDateTime::SetUtcNowOverride(std::function<FDateTime()> Override)
{
	UtcOverride() = std::move(Override);
}

FDateTime FDateTime::FromUnixTimestamp(int64 UnixSeconds)
{
	return FDateTime(UnixEpochDays * TicksPerDay + UnixSeconds * TicksPerSecond);
}

int64 FDateTime::ToUnixTimestamp() const
{
	// Half a second before 1970 is -5000000 ticks and gives -1; plain division would give 0.
	const int64 Relative = Ticks - UnixEpochDays * TicksPerDay;
	// Floor division, so instants before 1970 round down.
	return Relative >= 0 ? Relative / TicksPerSecond : -((-Relative + TicksPerSecond - 1) / TicksPerSecond);
}

double FDateTime::ToUnixTimestampDecimal() const
{
	return double(Ticks - UnixEpochDays * TicksPerDay) / double(TicksPerSecond);
}

int32 FDateTime::GetYear() const
{
	int32 Y, M, D;
	CivilFromDays(Ticks / TicksPerDay - UnixEpochDays, Y, M, D);
	return Y;
}

int32 FDateTime::GetMonth() const
{
	int32 Y, M, D;
	CivilFromDays(Ticks / TicksPerDay - UnixEpochDays, Y, M, D);
	return M;
}

int32 FDateTime::GetDay() const
{
	int32 Y, M, D;
	CivilFromDays(Ticks / TicksPerDay - UnixEpochDays, Y, M, D);
	return D;
}

int32 FDateTime::GetHour() const
{
	// Whole hours since the start, modulo 24; the smaller units below work the same way.
	return int32((Ticks / (3600 * TicksPerSecond)) % 24);
}

int32 FDateTime::GetMinute() const
{
	return int32((Ticks / (60 * TicksPerSecond)) % 60);
}

int32 FDateTime::GetSecond() const
{
	return int32((Ticks / TicksPerSecond) % 60);
}

int32 FDateTime::GetMillisecond() const
{
	return int32((Ticks / TicksPerMillisecond) % 1000);
}

std::string FDateTime::ToIso8601() const
{
	return Printf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", GetYear(), GetMonth(), GetDay(), GetHour(), GetMinute(),
		GetSecond(), GetMillisecond());
}

// Accepts a date alone, taken as midnight UTC, or a date and time with optional fraction and zone.
// A time without a zone is taken as UTC. Text left over makes it fail, and OutDateTime is written
// only on success.
bool FDateTime::ParseIso8601(std::string_view Text, FDateTime& OutDateTime)
{
	size_t Index = 0;
	int32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
	if (!ReadDigits(Text, Index, 4, Year) || !ReadChar(Text, Index, '-') || !ReadDigits(Text, Index, 2, Month) ||
		!ReadChar(Text, Index, '-') || !ReadDigits(Text, Index, 2, Day))
	{
		return false;
	}
	int64 OffsetSeconds = 0;
	if (Index < Text.size())
	{
		if (!ReadChar(Text, Index, 'T') && !ReadChar(Text, Index, 't'))
		{
			return false;
		}
		if (!ReadDigits(Text, Index, 2, Hour) || !ReadChar(Text, Index, ':') || !ReadDigits(Text, Index, 2, Minute) ||
			!ReadChar(Text, Index, ':') || !ReadDigits(Text, Index, 2, Second))
		{
			return false;
		}
		if (ReadChar(Text, Index, '.'))
		{
			// Any number of fraction digits; the first three count.
			int32 Digits = 0;
			while (Index < Text.size() && Str::IsDigit(Text[Index]))
			{
				if (Digits < 3)
				{
					Millisecond = Millisecond * 10 + (Text[Index] - '0');
				}
				++Digits;
				++Index;
			}
			if (Digits == 0)
			{
				return false;
			}
			// Short fractions are filled up to milliseconds: ".5" reads as 5 and becomes 500.
			for (; Digits < 3; ++Digits)
			{
				Millisecond *= 10;
			}
		}
		if (ReadChar(Text, Index, 'Z') || ReadChar(Text, Index, 'z'))
		{
		}
		else if (Index < Text.size() && (Text[Index] == '+' || Text[Index] == '-'))
		{
			const int64 Sign = Text[Index] == '-' ? -1 : 1;
			++Index;
			int32 OffsetHours = 0, OffsetMinutes = 0;
			if (!ReadDigits(Text, Index, 2, OffsetHours))
			{
				return false;
			}
			// The colon is optional, so the result is ignored: "+05:30" and "+0530" mean the same.
			ReadChar(Text, Index, ':');
			if (!ReadDigits(Text, Index, 2, OffsetMinutes) || OffsetHours > 23 || OffsetMinutes > 59)
			{
				return false;
			}
			OffsetSeconds = Sign * (int64(OffsetHours) * 3600 + int64(OffsetMinutes) * 60);
		}
		if (Index != Text.size())
		{
			return false;
		}
	}
	if (!Validate(Year, Month, Day, Hour, Minute, Second, Millisecond))
	{
		return false;
	}
	// Local time is ahead of UTC by the offset, so it is subtracted: 12:00+02:00 becomes 10:00
	// UTC.
	OutDateTime = FDateTime(
		FDateTime(Year, Month, Day, Hour, Minute, Second, Millisecond).GetTicks() - OffsetSeconds * TicksPerSecond);
	return true;
}

double FPlatformTime::Seconds()
{
	if (SecondsOverride())
	{
		return SecondsOverride()();
	}
	// A steady clock does not jump when the system time is set, but its start is arbitrary, so
	// only differences between two readings mean anything.
	const auto Now = std::chrono::steady_clock::now().time_since_epoch();
	return std::chrono::duration<double>(Now).count();
}

// An empty function brings the real clock back.
void FPlatformTime::SetSecondsOverride(std::function<double()> Override)
{
	SecondsOverride() = std::move(Override);
}
