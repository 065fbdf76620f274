#pragma once

// Carrying out what the GM service asks for, on the zone server's game thread.

#include "Backend/VormekGmBridgeProtocol.h"

class AVormekCharacter;
class UWorld;
struct FVormekCharacterSaveRequest;

namespace VormekGmText
{
constexpr const char* Expired = "Comando expirado.";
constexpr const char* WorldUnavailable = "Mundo indisponivel.";
constexpr const char* CharacterNotReady = "Personagem nao esta conectado e pronto nesta instancia.";
constexpr const char* StateLocked = "Personagem nao permite alterar estado agora.";
constexpr const char* BadItemPlace = "Container, slot ou quantidade invalida.";
constexpr const char* Unsupported = "Comando nao suportado.";
constexpr const char* MissingItem = "Slot ausente ou quantidade insuficiente.";
constexpr const char* BadGrant = "Slot ocupado, item invalido ou propriedades customizadas nao permitidas.";
constexpr const char* InventoryRefused = "Alteracao rejeitada pelos limites do inventario ou persistencia.";
constexpr const char* Applied = "Aplicado no jogo; salvamento solicitado.";
} // namespace VormekGmText

// Applies one decoded command to an online character of the world (which may be null). Every
// refusal is a "failed" result that changes nothing; an expired command is refused before
// anything else, also without a world.
FVormekGmCommandResult ExecuteGmCommand(UWorld* World, const FVormekGmCommand& Command);

// give_item and remove_item (and any other kind that reaches this step) on a found, ready
// character whose state Working holds: all or nothing, through the inventory component.
FVormekGmCommandResult ExecuteGmItemCommand(
	AVormekCharacter& Character, const FVormekGmCommand& Command, FVormekCharacterSaveRequest& Working);
