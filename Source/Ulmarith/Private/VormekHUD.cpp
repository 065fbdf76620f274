/*
 * Maps a chat channel number to a fixed colour through one switch, where 0 and values above 5
 * share the near-white default.
 */
#include "VormekHUD.h"

FLinearColor VormekHUD::GetChannelColor(uint8 Channel)
{
	switch (Channel)
	{
		case 1: // Whisper
			return FLinearColor(0.95f, 0.55f, 0.95f, 1.0f);
		case 2: // Party
			return FLinearColor(0.45f, 0.85f, 1.0f, 1.0f);
		case 3: // Ashram
			return FLinearColor(0.55f, 1.0f, 0.55f, 1.0f);
		case 4: // Union
			return FLinearColor(0.95f, 0.72f, 0.35f, 1.0f);
		case 5: // System
			return FLinearColor(1.0f, 0.85f, 0.4f, 1.0f);
		default:
			return FLinearColor(0.94f, 0.94f, 0.94f, 1.0f);
	}
}
