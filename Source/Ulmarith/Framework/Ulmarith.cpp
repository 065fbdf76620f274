#include "Core/Console.h"
#include "Core/Modules.h"

#include "Framework/VormekGameInstance.h"
#include "Framework/VormekGameMode.h"
#include "Hud/VormekGameViewportClient.h"
#include "Presentation/VormekGraphics.h"

#include "GameFramework/GameFrameworkSettings.h"

// The primary game module. It has no start-up or shut-down code of its own: the game instance
// and the game mode do what the game needs at start.
IMPLEMENT_PRIMARY_GAME_MODULE(FDefaultGameModuleImpl, Ulmarith, "Ulmarith");

static TAutoConsoleVariable<int32> CVarVormekIntroFlow(
	"vormek.IntroFlow", 1, "1 = fluxo de entrada com a arte original; 0 = painel de conexao antigo.");

static FAutoConsoleCommand CVarVormekGraphicsCommand("vormek.graphics",
	"Troca o perfil de qualidade grafica: 0=Performance, 1=Balanced, 2=Quality, next, prev.",
	[](const std::vector<std::string>& Args) { HandleGraphicsCommand(Args); });

static TAutoConsoleVariable<int32> CVarVormekLoadingScreen(
	"vormek.LoadingScreen", 1, "1 = tela de carregamento original ao entrar no jogo; 0 = desligada.");

// The project's game classes, which the launch code creates for every role.
static const bool GVormekGameClassesSet = []
{
	FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
	Settings.GameInstanceClass = UVormekGameInstance::StaticClass();
	Settings.GameModeClass = AVormekGameMode::StaticClass();
	Settings.GameViewportClientClass = UVormekGameViewportClient::StaticClass();
	return true;
}();
