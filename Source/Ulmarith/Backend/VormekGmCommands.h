#pragma once

// Carrying out what the GM service asks for, on the zone server's game thread.

#include "Backend/VormekGmBridgeProtocol.h"

class UWorld;

namespace VormekGmText
{
constexpr const char* Expired = "Comando expirado.";
constexpr const char* WorldUnavailable = "Mundo indisponivel.";
constexpr const char* CharacterNotReady = "Personagem nao esta conectado e pronto nesta instancia.";
} // namespace VormekGmText

// Applies one decoded command to an online character of the world (which may be null). Every
// refusal is a "failed" result that changes nothing; an expired command is refused before
// anything else, also without a world.
FVormekGmCommandResult ExecuteGmCommand(UWorld* World, const FVormekGmCommand& Command);
