/*
 * Drives the loading-screen state machine with made-up times and checks stage, status text, art,
 * progress and opacity without drawing anything. Begin opens the ticket stage, the Advance calls
 * lead through connect, map and restore, and MarkReady ends the sequence; Tick applies timeouts,
 * the minimum display time and the fades. Times are plain arguments, so no test waits, but within
 * a test they have to grow from call to call. The last groups check the layout constants, the dot
 * helpers and the choice of art by zone.
 */
#include "Entry/VormekLoadingState.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Str.h"

namespace
{
// Includes the client context beside the editor one, since these tests need no world or editor
// objects.
constexpr uint32 LoadingCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
constexpr float AlphaTolerance = 0.001f;

// Turns the stage into a number for TestEqual. The tests below fix the values: 1 ticket, 2
// connect, 3 map, 4 restore, 5 ready and 6 failed.
int32 StageOf(const FVormekLoadingState& State)
{
	return int32(State.Stage);
}

// Idle means that the screen is gone. The tests often pass the negation, so TestFalse with !IsIdle
// requires that the state has returned to Idle.
bool IsIdle(const FVormekLoadingState& State)
{
	return State.Stage == EVormekLoadingStage::Idle;
}

// Starts an entry to zone 1 with character id 42. The two integers of Begin are easy to swap: the
// zone id comes first and selects the art, the character id follows.
void BeginRovidezEntry(FVormekLoadingState& State, double Now)
{
	State.Begin(LoadingPreviewCharacterName, "Rovidez", 1, 42, Now);
}

// Ticket to Ready at the given times, as an entry whose every report arrives in order.
void RunToReady(FVormekLoadingState& State, double Connect, double Map, double Restore, double Ready)
{
	State.AdvanceToConnect(Connect);
	State.AdvanceToMap(Map);
	State.AdvanceToRestore(Restore);
	State.MarkReady(Ready);
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoadingStageLifecycleTest, "Vormek.Loading.StageLifecycle", LoadingCaseFlags)

bool FVormekLoadingStageLifecycleTest::RunTest(const std::string&)
{
	FVormekLoadingState State;
	BeginRovidezEntry(State, 100.0);
	TestEqual("comeca pedindo o ticket", StageOf(State), 1);
	TestTrue("guarda o personagem escolhido", State.CharacterId == 42);
	TestEqual("arte de Rovidez", State.ArtIndex, 1);
	TestTrue("o status fala do ticket", Str::Contains(State.GetStatusText(), "ticket"));

	// A tick 0.1 after Begin falls inside the fade-in, hence an opacity strictly between 0 and 1.
	State.Tick(100.1);
	TestTrue("a arte entra com fade", State.Alpha > 0.0f && State.Alpha < 1.0f);

	State.AdvanceToConnect(100.2);
	TestEqual("depois do ticket, conecta", StageOf(State), 2);
	TestTrue("o status fala da conexao", Str::Contains(State.GetStatusText(), "Conectando"));

	State.AdvanceToMap(100.4);
	TestEqual("com o mapa pronto, carrega a zona", StageOf(State), 3);
	TestTrue("o status nomeia a zona", Str::Contains(State.GetStatusText(), "Rovidez"));

	State.AdvanceToRestore(100.6);
	TestEqual("com o pawn, restaura o estado", StageOf(State), 4);
	TestTrue("o status fala da restauracao", Str::Contains(State.GetStatusText(), "Restaurando"));

	State.MarkReady(101.0);
	TestEqual("com o personagem pronto, entra", StageOf(State), 5);
	TestEqual("a barra enche", State.Progress, 1.0f, AlphaTolerance);

	// This is 1.6 after Begin and 0.6 after Ready, and the art is still fully opaque, so being
	// ready does not start the fade at once.
	State.Tick(101.6);
	TestTrue("o tempo minimo segura a arte", !IsIdle(State));
	TestEqual("ainda opaca", State.Alpha, 1.0f, AlphaTolerance);

	// No tick comes between 101.6 and 103.0, so this single call has to cover the end of the
	// minimum time and the whole fade.
	State.Tick(103.0);
	TestFalse("depois do minimo e do fade, termina", !IsIdle(State));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoadingOrderTest, "Vormek.Loading.StageOrder", LoadingCaseFlags)

bool FVormekLoadingOrderTest::RunTest(const std::string&)
{
	FVormekLoadingState State;
	State.Begin("Naga01", "Dora", 7, 7, 0.0);
	TestEqual("arte de Dora", State.ArtIndex, 5);

	// Reports that skip ahead are dropped and not stored: after these three early calls the state
	// still needs connect, map, restore and ready in that order.
	State.MarkReady(0.1);
	TestEqual("Ready antes do ticket e ignorado", StageOf(State), 1);
	State.AdvanceToMap(0.2);
	TestEqual("mapa antes do ticket e ignorado", StageOf(State), 1);
	State.AdvanceToRestore(0.3);
	TestEqual("pawn antes do ticket e ignorado", StageOf(State), 1);

	State.AdvanceToConnect(0.4);
	// Restore is refused from the connect stage too, so having left the ticket stage is not
	// enough.
	State.AdvanceToRestore(0.5);
	TestEqual("pawn antes do mapa e ignorado", StageOf(State), 2);

	State.AdvanceToMap(0.6);
	// A repeated map report must neither move on to restore nor fall back.
	State.AdvanceToMap(0.7);
	TestEqual("o mapa avisa uma vez", StageOf(State), 3);

	State.AdvanceToRestore(0.8);
	State.MarkReady(0.9);
	State.MarkReady(1.0);
	TestEqual("Ready e o fim da sequencia", StageOf(State), 5);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoadingMinimumShowTest, "Vormek.Loading.MinimumShow", LoadingCaseFlags)

bool FVormekLoadingMinimumShowTest::RunTest(const std::string&)
{
	FVormekLoadingState State;
	State.Begin("Asura01", "Zevezazo", 2, 8, 0.0);
	// The whole load is over after 0.4, which leaves the minimum display time as the reason for
	// the screen to stay.
	RunToReady(State, 0.1, 0.2, 0.3, 0.4);
	TestEqual("arte de Zevezazo", State.ArtIndex, 9);

	State.Tick(1.0);
	TestTrue("carregamento instantaneo nao pisca", !IsIdle(State));
	TestEqual("opaca no tempo minimo", State.Alpha, 1.0f, AlphaTolerance);

	// At 2.3 the fade is running but not finished; together with the opaque check at 1.0 this
	// places its start between those two times.
	State.Tick(2.3);
	TestTrue("o fade comeca depois do tempo minimo", !IsIdle(State) && State.bFadingOut);

	State.Tick(3.0);
	TestFalse("o fade termina", !IsIdle(State));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoadingTimeoutTest, "Vormek.Loading.Timeouts", LoadingCaseFlags)

bool FVormekLoadingTimeoutTest::RunTest(const std::string&)
{
	FVormekLoadingState Ticket;
	BeginRovidezEntry(Ticket, 0.0);
	// The entry never leaves the ticket stage, so this tick exceeds the limit of that stage.
	Ticket.Tick(25.1);
	TestEqual("timeout do ticket falha", StageOf(Ticket), 6);
	TestFalse("a falha tem motivo", Ticket.GetStatusText().empty());
	// A timeout leaves the bar at the value of the stage that failed, here 0.08 for the ticket,
	// and neither empties nor fills it.
	TestEqual("a falha mostra a ultima barra", Ticket.Progress, 0.08f, AlphaTolerance);
	// 2.3 after the failure the notice has had its time and the state is Idle again.
	Ticket.Tick(27.40000004768372);
	TestFalse("depois do aviso, volta ao login", !IsIdle(Ticket));

	FVormekLoadingState Connect;
	BeginRovidezEntry(Connect, 0.0);
	Connect.AdvanceToConnect(1.0);
	// The tick comes 60.1 after the connect stage began, far beyond the 25.1 that fails a ticket,
	// so the stages do not share one limit.
	Connect.Tick(61.1);
	TestEqual("timeout da conexao falha", StageOf(Connect), 6);
	TestTrue("o status fala do servidor", Str::Contains(Connect.GetStatusText(), "servidor"));

	FVormekLoadingState Restore;
	BeginRovidezEntry(Restore, 0.0);
	Restore.AdvanceToConnect(0.1);
	Restore.AdvanceToMap(0.2);
	Restore.AdvanceToRestore(0.3);
	// 40.1 after the restore stage began. The status now speaks of the character, so the text of a
	// timeout depends on the stage that ran out.
	Restore.Tick(40.4);
	TestEqual("timeout da restauracao falha", StageOf(Restore), 6);
	TestTrue("o status fala do personagem", Str::Contains(Restore.GetStatusText(), "personagem"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoadingFailureTest, "Vormek.Loading.Failure", LoadingCaseFlags)

bool FVormekLoadingFailureTest::RunTest(const std::string&)
{
	FVormekLoadingState State;
	BeginRovidezEntry(State, 0.0);
	// A reason given by the caller is shown word for word, unlike a timeout, where the state
	// supplies the text.
	State.Fail("Servidor offline", 0.5);
	TestEqual("a falha encerra o fluxo", StageOf(State), 6);
	TestTrue("o motivo aparece na tela", Str::Equals(State.GetStatusText(), "Servidor offline"));

	State.Tick(1.5);
	TestTrue("o motivo fica um tempo na tela", !IsIdle(State));
	TestEqual("sem fade durante o aviso", State.Alpha, 1.0f, AlphaTolerance);

	// Again 2.3 after the failure, as in the timeout test: both kinds of failure leave the screen
	// in the same way.
	State.Tick(2.800000047683716);
	TestFalse("depois do aviso, a tela sai", !IsIdle(State));

	FVormekLoadingState Ready;
	BeginRovidezEntry(Ready, 0.0);
	RunToReady(Ready, 0.1, 0.2, 0.3, 0.4);
	// Ready is final, so a late failure report must not replace a completed entry with an error.
	Ready.Fail("tarde demais", 0.5);
	TestEqual("Ready nao regride", StageOf(Ready), 5);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoadingLayoutTest, "Vormek.Loading.OriginalLayout", LoadingCaseFlags)

bool FVormekLoadingLayoutTest::RunTest(const std::string&)
{
	using namespace VormekLoadingLayout;
	struct FConstant
	{
		const char* Description;
		float Actual;
		float Expected;
	};
	// The table pairs each layout value with its expected number. The 30 dots start at 147 and end
	// at 495, a step of (495 - 147) / 29 = 12. The row centre of 321 is the midpoint of those two
	// left edges, (147 + 495) / 2. An index past the row is clamped to the last dot.
	const FConstant Constants[] = {
		{"Loading em 8,704", CaptionLeft, 8.0f},
		{"Loading abaixo dos pontos", CaptionTop, 704.0f},
		{"logo em 755,696", MarkLeft, 755.0f},
		{"logo 256x64", MarkWidth, 256.0f},
		{"logo no canto direito", MarkLeft + MarkWidth, 1011.0f},
		{"primeiro ponto em x=147", GetPointLeft(0), 147.0f},
		{"pontos em y=745", PointTop, 745.0f},
		{"ponto 8x8", PointSize, 8.0f},
		{"ultimo ponto em x=495", GetPointLeft(PointCount - 1), 495.0f},
		{"indice fora da fileira usa o ultimo", GetPointLeft(PointCount), 495.0f},
		{"centro da fileira em 321", GetRowCentreX(), 321.0f},
	};
	for (const FConstant& Constant : Constants)
	{
		TestEqual(Constant.Description, Constant.Actual, Constant.Expected, AlphaTolerance);
	}
	TestTrue("status acima dos pontos", StatusTop < PointTop);

	// Progress maps to lit dots in proportion, 0.5 * 30 = 15, and values above 1 stay at 30, so
	// the caller cannot light dots beyond the row.
	TestEqual("nenhum ponto com progresso zero", GetLoadingProgressDots(0.0f), 0);
	TestEqual("metade dos pontos acesa", GetLoadingProgressDots(0.5f), 15);
	TestEqual("todos os pontos com progresso total", GetLoadingProgressDots(1.0f), 30);
	TestEqual("progresso acima de um satura", GetLoadingProgressDots(2.0f), 30);

	// Indices wrap around the 30 dots: 31 becomes 1 and -1 becomes 29. A plain remainder in C++
	// would leave -1 negative.
	TestTrue("pulsacao anda na fileira",
		WrapLoadingDotIndex(0) == 0 && WrapLoadingDotIndex(30) == 0 && WrapLoadingDotIndex(31) == 1);
	TestTrue("pulsacao negativa circula", WrapLoadingDotIndex(-1) == 29);

	// Some zones have an art of their own, such as 2 with art 9 and 7 with art 5, while zone 12
	// wraps past the ten arts to 2.
	TestEqual("Rovidez usa LOAD_TYPE1", LoadingArtIndexForZone(1), 1);
	TestEqual("Zevezazo usa LOAD_TYPE9", LoadingArtIndexForZone(2), 9);
	TestEqual("Dora usa LOAD_TYPE5", LoadingArtIndexForZone(7), 5);
	TestEqual("zona zero usa a primeira arte", LoadingArtIndexForZone(0), 1);
	TestEqual("zona 12 cicla para a arte 2", LoadingArtIndexForZone(12), 2);

	// Starts below zero because a remainder of a negative id could fall outside 1 to 10. The loop
	// returns at the first bad zone and so reports it once.
	for (int32 ZoneId = -3; ZoneId <= 60; ++ZoneId)
	{
		const int32 Art = LoadingArtIndexForZone(ZoneId);
		if (!TestTrue(Printf("zona %d tem arte entre 1 e 10", ZoneId), Art >= 1 && Art <= 10))
		{
			return false;
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoadingZoneTravelTest, "Vormek.Loading.ZoneTravel", LoadingCaseFlags)

bool FVormekLoadingZoneTravelTest::RunTest(const std::string&)
{
	// Travel to another zone uses the same Begin and the same sequence as a first entry; the art
	// picked from the zone id at Begin has to last until Ready.
	FVormekLoadingState State;
	State.Begin(LoadingPreviewCharacterName, "Dora", 7, 42, 0.0);
	TestEqual("a viagem comeca pedindo o ticket", StageOf(State), 1);
	TestTrue("o status nomeia Dora ao carregar", Str::Equals(State.ZoneName, "Dora"));

	State.AdvanceToConnect(0.1);
	TestEqual("viagem anonima pula o ticket", StageOf(State), 2);

	State.AdvanceToMap(0.4);
	State.AdvanceToRestore(0.5);
	State.MarkReady(0.6);
	TestEqual("a outra zona entra no jogo", StageOf(State), 5);
	TestEqual("a arte acompanha a zona", State.ArtIndex, 5);
	return true;
}
