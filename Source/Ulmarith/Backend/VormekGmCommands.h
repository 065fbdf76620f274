#pragma once

// Carrying out what the GM service asks for, on the zone server's game thread.

#include "Backend/VormekGmBridgeProtocol.h"

class UWorld;

class AVormekCharacter;
struct FVormekCharacterSaveRequest;

namespace VormekGmText
{
constexpr const char* Expired = "Comando expirado.";
constexpr const char* WorldUnavailable = "Mundo indisponivel.";
constexpr const char* CharacterNotReady = "Personagem nao esta conectado e pronto nesta instancia.";
constexpr const char* KickDone = "Desconexao solicitada.";
constexpr const char* KickFailed = "Nao foi possivel encerrar o controlador.";
constexpr const char* DefaultKickReason = "Desconectado pela administracao.";
constexpr const char* StateLocked = "Personagem nao permite alterar estado agora.";
constexpr const char* TeleportBadPayload = "Teleporte exige coordenadas validas na mesma zona.";
constexpr const char* TeleportBlocked = "Destino bloqueado ou snapshot invalido.";
constexpr const char* BadItemPlace = "Container, slot ou quantidade invalida.";
constexpr const char* Unsupported = "Comando nao suportado.";
constexpr const char* MissingItem = "Slot ausente ou quantidade insuficiente.";
constexpr const char* BadGrant = "Slot ocupado, item invalido ou propriedades customizadas nao permitidas.";
constexpr const char* InventoryRefused = "Alteracao rejeitada pelos limites do inventario ou persistencia.";
constexpr const char* Applied = "Aplicado no jogo; salvamento solicitado.";
constexpr const char* OtherZone = "Mapa diferente do mundo em execução.";
constexpr const char* SummonedFormat = "%s invocado.";
constexpr const char* UnknownDropFormat = "O item %d não existe no catálogo.";
// The acknowledgement of an element that names its id but cannot be read.
constexpr const char* MalformedCommand = "Comando malformado.";
constexpr const char* MalformedSummon = "Invocação malformada.";
constexpr int32 MaxKickReasonLength = 200;
} // namespace VormekGmText

namespace VormekGmPersistence
{
constexpr const char* Requested = "requested_unconfirmed";
constexpr const char* NotApplicable = "not_applicable";
} // namespace VormekGmPersistence

// Applies one decoded command to an online character of the world (which may be null). Every
// refusal is a "failed" result that changes nothing; an expired command is refused before
// anything else, also without a world.
FVormekGmCommandResult ExecuteGmCommand(UWorld* World, const FVormekGmCommand& Command);

// give_item and remove_item (and any other kind that reaches this step) on a found, ready
// character whose state Working holds: all or nothing, through the inventory component. A grant
// names an item of the item catalog.
FVormekGmCommandResult ExecuteGmItemCommand(
	AVormekCharacter& Character, const FVormekGmCommand& Command, FVormekCharacterSaveRequest& Working);

// Spawns one summoned monster with the summon's drops, each of which the item catalog must hold.
// The bridge compares the summon's zone with its own first; this step does not.
FVormekGmCommandResult ExecuteGmSummon(UWorld* World, const FVormekGmSummon& Summon);
