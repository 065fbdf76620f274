// The HUD command file of trial runs: a file named on the command line ("VormekQaNpcCmd=") whose
// lines press, touch, hover and scroll the interface and open or fill the NPC windows, so that a
// scripted run can lay the windows out and play through them without a player at the mouse. The
// file is consumed as it is read; a run drives the HUD by writing the file again.
#include "Hud/VormekHUD.h"

#include "Framework/VormekProcessTables.h"
#include "Items/VormekItems.h"
#include "World/VormekNpc.h"

#include "Core/CommandLine.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr uint8 DialogWindow = static_cast<uint8>(EVormekNpcWindow::NpcDialog);
constexpr uint8 ShopWindow = static_cast<uint8>(EVormekNpcWindow::NpcShop);
constexpr uint8 SellWindow = static_cast<uint8>(EVormekNpcWindow::NpcSell);
constexpr uint8 TeleportWindow = static_cast<uint8>(EVormekNpcWindow::Teleport);

// Several paragraphs, long enough to make the dialog's text box scroll.
constexpr const char* LongGreeting =
	"Saudacoes, guerreiro de Rovidez! Ha muitas luas nao via um rosto novo nestas terras. Os caminhos "
	"do norte andam perigosos e as caravanas chegam cada vez mais raras.\n"
	"Se procura trabalho, fale com os guardas do portao: eles pagam bem por cada fera abatida nas "
	"colinas. Se procura abrigo, a estalagem da praca tem camas limpas e sopa quente.\n"
	"Dizem que nas ruinas do leste dorme um tesouro antigo, guardado por criaturas que nenhum "
	"cacador voltou para descrever. Eu, se fosse voce, levaria pocoes de sobra e um amigo de "
	"confianca.\n"
	"Que os ventos guiem seus passos e que sua lamina nunca perca o fio. Volte quando quiser "
	"conversar: esta velha voz sempre tem uma historia a mais para contar.";

std::string ReadCommandFilePath()
{
	std::string Path;
	FParse::Value(FCommandLine::Get(), "VormekQaNpcCmd=", Path);
	return Path;
}

// Read once per process, like every other value the trial runs give on the command line.
TVormekProcessTable<std::string> CommandFilePath(&ReadCommandFilePath);

FVector2D PointOf(const std::vector<std::string>& Words, size_t First)
{
	return FVector2D(Str::Atod(Words[First]), Str::Atod(Words[First + 1]));
}
} // namespace

void AVormekHUD::RunQaNpcCommands()
{
	const std::string& Path = CommandFilePath.Get();
	std::string Text;
	if (Path.empty() || !FFileHelper::LoadFileToString(Text, Path))
	{
		return;
	}
	IFileManager::Get().Delete(Path);
	for (const std::string& Line : Str::ParseIntoLines(Text))
	{
		const std::vector<std::string> Words = Str::ParseIntoArrayWS(Line);
		if (!Words.empty())
		{
			RunQaNpcCommand(Words);
		}
	}
}

void AVormekHUD::RunQaNpcCommand(const std::vector<std::string>& Words)
{
	const std::string& Command = Words[0];
	const auto Is = [&Command](const char* Name)
	{
		return Str::Equals(Command, Name);
	};
	const size_t Count = Words.size();
	if (Is("npc_nearest"))
	{
		const APawn* Pawn = GetOwningPawn();
		const UWorld* World = GetWorld();
		if (Pawn == nullptr || World == nullptr)
		{
			return;
		}
		const AVormekNpc* Nearest = nullptr;
		double NearestDistance = 0.0;
		for (TActorIterator<AVormekNpc> It(World); It; ++It)
		{
			const double Distance = FVector::DistSquared((*It)->GetActorLocation(), Pawn->GetActorLocation());
			if (Nearest == nullptr || Distance < NearestDistance)
			{
				Nearest = *It;
				NearestDistance = Distance;
			}
		}
		if (Nearest == nullptr)
		{
			return;
		}
		DialogNpcId = Nearest->NpcId;
		bNpcShopOpen = bNpcSellOpen = false;
		NpcWindows.CloseHudWindow(ShopWindow);
		NpcWindows.CloseHudWindow(SellWindow);
		NpcWindows.CloseHudWindow(DialogWindow);
		NpcWindows.SetWindowOpen(DialogWindow, true);
	}
	else if (Is("inventory"))
	{
		if (MainWindow == 32)
		{
			MainWindow.reset();
		}
		else
		{
			MainWindow = 32;
		}
	}
	else if (Is("expand_quickbar"))
	{
		bQuickBarExtraOpen = true;
	}
	else if (Is("longtext"))
	{
		QaDialogText = LongGreeting;
		NpcWindows.GetWindow(DialogWindow).Scrolls[0].Value = 0;
	}
	else if (Is("clear_longtext"))
	{
		QaDialogText.clear();
	}
	else if (Is("seed_shop"))
	{
		std::vector<int32> Ids;
		for (const auto& [Id, Item] : VormekItems::GetItemCatalog().Items)
		{
			if (Id >= 1000 && Id <= 8999)
			{
				Ids.push_back(Id);
			}
		}
		std::sort(Ids.begin(), Ids.end());
		Ids.resize(std::min<size_t>(Ids.size(), 12));
		QaShopItems.clear();
		for (const int32 Id : Ids)
		{
			const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(Id);
			QaShopItems.push_back({Id, std::max<int64>(Item->Price, 250)});
		}
	}
	else if (Is("clear_shop"))
	{
		QaShopItems.clear();
	}
	else if (Is("click") && Count >= 3)
	{
		// A press and a release in place: a press that only began a drag of an item or a skill
		// ends as a click on it, not as a drag to wherever the mouse rests.
		const FVector2D Point = PointOf(Words, 1);
		RoutePointerEvent(Point, 0);
		if (bItemDragging && !bItemDragMoved)
		{
			bItemDragging = false;
		}
		if (bSkillDragging)
		{
			DropDraggedSkill(Point);
		}
		RoutePointerEvent(Point, 2);
	}
	else if (Is("touch") && Count >= 4)
	{
		const int32 Phase = Str::Atoi(Words[1]);
		if (Phase >= 0 && Phase <= 2)
		{
			RoutePointerEvent(PointOf(Words, 2), uint8(Phase));
		}
	}
	else if (Is("hover") && Count >= 3)
	{
		PointerPosition = PointOf(Words, 1);
		bPointerHeld = true;
	}
	else if (Is("hoveroff"))
	{
		bPointerHeld = false;
	}
	else if (Is("wheel") && Count >= 4)
	{
		if (!NpcWindows.ZOrder.empty())
		{
			ScrollWindowAt(PointOf(Words, 1), Str::Atoi(Words[3]));
		}
	}
	else if (Is("close"))
	{
		DialogNpcId = 0;
		bNpcShopOpen = bNpcSellOpen = false;
		QaShopItems.clear();
		if (TeleportPortalId != 0)
		{
			LastTeleportPortalId = TeleportPortalId;
			TeleportPortalId = 0;
		}
		for (const uint8 Window : {DialogWindow, ShopWindow, SellWindow, TeleportWindow})
		{
			NpcWindows.CloseHudWindow(Window);
		}
	}
}
