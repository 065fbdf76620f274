#include "VormekGraphics.h"

#include "Core/Log.h"

void HandleGraphicsCommand(const std::vector<std::string>&)
{
	// The presets are not wired in yet; the command answers with its usage.
	UE_LOG(LogTemp, Display, "Uso: vormek.graphics [0=Performance 1=Balanced 2=Quality | next | prev]");
}
