#include "Backend/VormekGmBridgeProtocol.h"
#include "Backend/VormekGmCommands.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekStrictJson.h"

#include "Automation/AutomationTest.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "GameFramework/World.h"

#include <memory>
#include <string>

namespace
{
constexpr uint32 GmBridgeCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
constexpr int64 TicksPerSecond = 10000000;

FDateTime UtcNowPlusSeconds(int64 Seconds)
{
	return FDateTime(FDateTime::UtcNow().GetTicks() + Seconds * TicksPerSecond);
}

// A command envelope as the GM service writes it, expiring 120 s from now. CharacterId and Payload
// are JSON texts.
std::shared_ptr<FJsonObject> ReadEnvelope(const char* Kind, const char* CharacterId, const char* Payload)
{
	const std::string Text =
		Printf(R"({"id":"11111111-2222-4333-8444-555555555555","kind":"%s","characterId":%s,"payload":%s,)"
			   R"("expiresAt":"%s"})",
			Kind, CharacterId, Payload, UtcNowPlusSeconds(120).ToIso8601());
	std::shared_ptr<FJsonObject> Object;
	ParseStrictJsonObject(Text, Object);
	return Object;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmCommandDecodeTest, "Vormek.Gm.CommandContract", GmBridgeCaseFlags)

bool FVormekGmCommandDecodeTest::RunTest(const std::string&)
{
	FVormekGmCommand Command;
	std::string Error;

	TestTrue("Bigint IDs are read exactly from strings",
		ParseGmCommandEnvelope(
			ReadEnvelope("kick", "\"9007199254740993\"", R"({"message":"Teste GM"})"), Command, Error));
	TestEqual("Character identity retains precision", Command.CharacterId, int64(9007199254740993LL));

	TestFalse("Unsupported commands cannot execute arbitrary code",
		ParseGmCommandEnvelope(ReadEnvelope("shell", "\"77\"", "{}"), Command, Error));
	TestFalse("Numeric IDs are rejected rather than rounded",
		ParseGmCommandEnvelope(ReadEnvelope("kick", "9007199254740993", "{}"), Command, Error));
	TestFalse("Invalid identity cannot reach the game",
		ParseGmCommandEnvelope(ReadEnvelope("kick", "\"-1\"", "{}"), Command, Error));

	const std::shared_ptr<FJsonObject> Teleport =
		ReadEnvelope("teleport", "\"77\"", R"({"x":1.5,"y":2,"z":300,"yaw":90,"zoneId":1})");
	const std::shared_ptr<FJsonObject> Payload = Teleport ? Teleport->GetObjectField("payload") : nullptr;
	const std::shared_ptr<FJsonValue> X = Payload ? Payload->TryGetField("x") : nullptr;
	TestTrue("Real poll parser keeps numeric payload fields as Number", X && X->Type == EJson::Number);
	TestTrue("The actual numeric poll shape decodes", ParseGmCommandEnvelope(Teleport, Command, Error));

	Command.ExpiresAt = UtcNowPlusSeconds(-1);
	TestEqual("A command delayed beyond its TTL cannot execute", ExecuteGmCommand(nullptr, Command).Message,
		"Comando expirado.");
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmRuntimeGuardTest, "Vormek.Gm.AuthoritativeGuards", GmBridgeCaseFlags)

bool FVormekGmRuntimeGuardTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("An isolated GM test world is available", World))
	{
		return false;
	}
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	if (!TestNotNull("An authoritative character can be spawned", Character))
	{
		World->DestroyWorld(false);
		return false;
	}
	Character->BeginCharacterRestore(77);

	FVormekGmCommand Command;
	std::string Error;
	ParseGmCommandEnvelope(
		ReadEnvelope("give_item", "\"77\"", R"({"itemId":100,"quantity":2,"container":0,"slot":3,"props":{}})"),
		Command, Error);
	TestEqual("An incomplete character cannot receive GM mutations", ExecuteGmCommand(World, Command).Status, "failed");

	FVormekCharacterSaveRequest Restored;
	Restored.ClassId = 0;
	Restored.ZoneId = 1;
	Restored.Z = 500.0;
	Restored.Level = 1;
	Restored.Health = -1;
	Character->ApplyRestoredSnapshot(77, Restored);
	TestEqual("Detached pawns are not treated as connected players", ExecuteGmCommand(World, Command).Status, "failed");
	TestEqual("Rejected commands do not grant items", int32(Character->GetInventorySlots().size()), 0);
	World->DestroyWorld(false);
	return true;
}
