#pragma once

// The player's HUD: everything the player sees of the interface is drawn on the engine HUD's
// canvas every frame through the small set of primitives below (framed boxes, texts, image
// tiles, window frames, skill icons) and the text helpers, with one cache of the interface
// images read from the content folder's "UI" directory. The layout numbers live in
// VormekHUDLayout.h. DrawHUD draws the in-game frame from the local character's replicated state;
// the drawers are split by window group (VormekHUDFrame, VormekHUDPanels, VormekHUDChat,
// VormekHUDMainWindows, VormekHUDInventory).

#include "Entry/VormekAccountApi.h"
#include "Hud/VormekHUDLayout.h"
#include "Hud/VormekHUDSocialWindows.h"
#include "Hud/VormekHUDWindows.h"
#include "Hud/VormekQuickBar.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "CoreUObject/Object.h"
#include "Framework/VormekTypes.h"
#include "GameFramework/HUD.h"
#include "Input/InputCoreTypes.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AVormekCharacter;
class AVormekMonster;
class AVormekNpc;
class IVormekFrontEndScene;
class UGameViewportClient;
struct FVormekNpcDef;
struct FVormekPortalDef;
struct FVormekSkillCatalog;
struct FVormekSkillDef;
class UFont;
class UTexture2D;
class UVormekInventoryComponent;
struct FKey;

// One line of the HUD message log, which the chat window shows through its tab and filters.
struct FVormekHudMessage
{
	int32 Channel = 0;
	std::string Text;
	FLinearColor Color = FLinearColor::White;
};

// A skill drawn in the skills window with the square that a press on it hits.
struct FVormekSkillHit
{
	int32 SkillId = 0;
	FVormekHudRect Rect;
};

// One line of a tooltip, in drawing order: a one-column text, two columns, or a gap.
struct FVormekTooltipLine
{
	std::string Text;
	FLinearColor Color = FLinearColor::White;
	bool bSeparator = false;
	bool bTwoColumns = false;
	std::string RightText;
	FLinearColor RightColor = FLinearColor::White;
};

class AVormekHUD : public AHUD
{
	DECLARE_CLASS(AVormekHUD, AHUD)

public:
	// Image loading and the cache. Keys are compared without regard to case; a file that could not
	// be loaded is remembered as null and not tried again while the HUD exists.
	//
	// Reads RelativePath below the UI directory of the project's content directory into a new
	// texture; null (with a warning) when the file does not exist, null (silently) when it does
	// not import.
	std::shared_ptr<UTexture2D> LoadUiTexture(std::string_view RelativePath) const;
	// The atlas piece "Hud/<Name>.png".
	UTexture2D* GetHudTexture(std::string_view Name);
	// The item's catalog icon under "Items/"; null without touching the cache for an unknown item
	// or an empty icon text.
	UTexture2D* GetItemIcon(int32 ItemId);
	// The same for a skill under "Skills/".
	UTexture2D* GetSkillIcon(int32 SkillId);
	int32 GetCachedTextureCount() const { return static_cast<int32>(HudTextures.size()); }

	// Drawing; nothing is drawn without a canvas. Tiles are translucent unless said otherwise.
	void DrawFramedBox(float X, float Y, float W, float H, const FLinearColor& Fill, const FLinearColor& Border);
	// One line of text in the HUD font with a 1-pixel black shadow; with bCentred, X is the centre.
	void DrawHudText(const std::string& Text, float X, float Y, const FLinearColor& Color, float Scale, bool bCentred);
	// The whole texture stretched over the box; BlendOffset 0 translucent, 1 additive.
	void DrawHudTexture(
		const UTexture2D* Texture, float X, float Y, float W, float H, const FLinearColor& Color, uint8 BlendOffset);
	// A main-window frame with its title bar above the rectangle and the close knob.
	void DrawWindowFrame(float X, float Y, float W, float H, const std::string& Title, int32 Style);
	// The skill's icon, or a framed placeholder with the first two letters of its name ("?" for an
	// unknown skill).
	void DrawSkillIcon(int32 SkillId, float X, float Y, float Size, const FLinearColor& Tint);
	// The item's icon, or a framed placeholder with the first two letters of its name ("?" for an
	// unknown item).
	void DrawItemIcon(int32 ItemId, float X, float Y, float Size, const FLinearColor& Tint);
	// A label inside a box: vertically centred, horizontally centred or 6 pixels from the left.
	void DrawTextInBox(const std::string& Text, float X, float Y, float W, float H, const FLinearColor& Color,
		float Scale, bool bCentred);
	// A dark tile under the three-slice button image "UI_Box03_79X19" (active) or "UI_Box02_79X19".
	void DrawButtonBox(float X, float Y, float W, float H, bool bActive);
	// Framed, wrapped body text that scrolls when it does not fit; writes its text area, its arrow
	// rectangles and its clamped scroll position into the window's first list.
	void DrawScrollingTextBox(FVormekHudWindow& Window, const std::string& Text, float X, float Y, float W, float H,
		const FLinearColor& Color, float Scale);
	// A dark bar with the image cut (not squeezed) to Fraction of its width and the text centred.
	void DrawVitalBar(
		const std::string& ImageName, const FVormekHudRect& Rect, float Fraction, const std::string& Text);
	// A front-end text field: its text or placeholder, masked when asked, scaled to the field and
	// kept around the caret when too wide; FieldRect is in design pixels, canvas = design * Scale +
	// Origin. Records the field's click rectangle in TextFieldRects.
	void DrawTextField(const std::string& Text, float FieldX, float FieldY, float FieldW, float FieldH, int32 Field,
		bool bMasked, float Scale, const FVector2D& Origin);

	// Text helpers.
	static const UFont* GetHudFont();
	// Greedy word wrap; every paragraph gives at least one line and a word wider than MaxWidth
	// stands alone uncut.
	std::vector<std::string> WrapText(const std::string& Text, float MaxWidth, float Scale) const;
	// Scale, or the smaller scale at which the text is MaxWidth wide when it would be wider.
	static float FitTextScale(const std::string& Text, float MaxWidth, float Scale);
	// The width of the UTF-16 units Start..End of a text (Start < 0: the first End units).
	static float MeasureTextRange(const std::string& Text, const UFont* Font, float Scale, int32 Start, int32 End);

	// The canvas's clip size while a canvas exists, else the last size the in-game pass saw.
	FVector2D GetViewportSize() const;
	// The held pointer while a touch or press is held, else the mouse position, else (-1, -1).
	FVector2D GetPointerPosition() const;

	// Pointer state written by the input routing.
	FVector2D PointerPosition = FVector2D(-1.0, -1.0);
	bool bPointerHeld = false;
	FVector2D LastViewportSize = FVector2D(0.0, 0.0);

	// The canvas front end (login, server list, character select and create) of a standalone
	// client, drawn in VormekHUDFrontEnd.cpp. Its whole state, the text fields' carets and the
	// requests in flight included, is FrontEnd; the host links the account client to the loading
	// screen, the game instance and the controller's travel.
	std::unique_ptr<IVormekAccountHost> FrontEndHost = MakeFrontEndHost();
	FVormekAccountClient FrontEnd{FrontEndHost.get()};
	std::unique_ptr<IVormekAccountHost> MakeFrontEndHost();
	void DrawFrontEnd();
	// The scene behind the front end (stage per screen, previews, pad boxes); none without a
	// registered scene.
	std::shared_ptr<IVormekFrontEndScene> IntroScene;
	void SyncFrontEndScene();
	// Set at the start of every front-end frame; the text fields take input only then.
	bool bFrontEndActive = false;
	void HandleFrontEndInput(float Scale, const FVector2D& Origin);
	bool IsTextFieldActive() const;
	// Char is a UTF-16 unit; a code point above U+FFFF is taken as its surrogate pair.
	bool HandleTextFieldChar(char32_t Char);
	bool HandleTextFieldKey(const FKey& Key);
	void FocusTextFieldAt(const FVector2D& Pointer);
	void LoadLoginPreferences(const std::string& IniPath);
	bool SaveLoginPreferences(const std::string& IniPath);
	void SelectCharacter(int32 Index);
	void CancelDeleteConfirmation();
	void OpenCharacterCreate();
	void CycleCreateTribe(int32 Step);
	void HandleCharacterSelectClick(const FVector2D& Pointer, float Scale, const FVector2D& Origin, float CanvasWidth);
	// A front-end label: the text fitted into the design rectangle (word-wrapped when it is 32 units
	// high or more) at no more than MaxTextScale, centred in it; canvas = design * Scale + Origin.
	void DrawFrontEndLabel(const std::string& Text, float X, float Y, float W, float H, float Scale,
		const FVector2D& Origin, const FLinearColor& Color, float MaxTextScale);
	// The pointer on the 1024 x 768 design canvas, (-1, -1) without one.
	FVector2D GetFrontEndPointer(float Scale, const FVector2D& Origin) const;
	std::shared_ptr<UTexture2D> LoginBackdropTexture;
	std::shared_ptr<UTexture2D> LoginLogoTexture;
	std::shared_ptr<UTexture2D> LoginFrameTexture;
	std::shared_ptr<UTexture2D> ServerPanelTexture;
	std::shared_ptr<UTexture2D> CharPanelTexture;
	std::shared_ptr<UTexture2D> NewCharPanelTexture;
	std::shared_ptr<UTexture2D> NewCharBottomTexture;
	// Left, right and up arrows, each followed by its hover picture.
	std::array<std::shared_ptr<UTexture2D>, 6> NewCharArrowTextures;
	std::array<std::shared_ptr<UTexture2D>, 9> ArtButtonTextures;
	// The front end's keys as held at its last frame, so that each press counts once.
	std::map<FKey, bool> FrontEndKeysDown;

	// The frame. DrawHUD draws the in-game HUD on a client of a zone server whose pawn is the
	// player's character and the front end in a standalone game; an offline world draws none.
	void DrawHUD() override;
	void DrawGameHud(AVormekCharacter* Character);
	// True once after the options window's "Sair do jogo" was pressed.
	bool ConsumeQuitRequest();

	// The message log (oldest first, at most 100 lines) and what feeds it.
	void AddHudMessage(const std::string& Text, const FLinearColor& Color, uint8 Channel);
	// Seconds is the display time a caller asks for; a notice is only a line of the log.
	void ShowNotice(const std::string& Text, float Seconds);
	void AddChatLine(uint8 Channel, const std::string& Speaker, const std::string& Text, bool bSentByMe);
	// A letter from another character: first in the mailbox (at most 40 kept), with a notice.
	void ReceiveMail(const std::string& From, const std::string& Subject, const std::string& Body);
	struct FVormekMailLetter
	{
		std::string From;
		std::string Subject;
		std::string Body;
	};
	// Newest first; lives as long as the HUD.
	std::vector<FVormekMailLetter> Mailbox;
	// The log lines the chat window shows under the current tab and filters, oldest first.
	std::vector<const FVormekHudMessage*> CollectVisibleChatLines() const;

	// Shortcut actions that the HUD handles: the Escape chain, main windows, the interface toggle
	// and the quick-bar choice. Always false (no action asks its caller for more).
	bool HandleShortcutAction(uint8 Action);
	void SetActiveBar(int32 Bar);

	// Layers and windows of the in-game frame, in drawing order.
	// The dropped items near the player: icon and name, with "  [F]" within pick-up reach.
	void DrawDroppedItemLabels();
	void DrawNamePlates();
	// The catalog names of the NPCs near the player, above their heads.
	void DrawNpcNames();
	void UpdatePortalHint(AVormekCharacter* Character);
	// The character's click on another player shows that player's open personal shop.
	void ViewPersonalShop(AVormekCharacter* Seller);
	void DrawMoveMarker(const AVormekCharacter* Character);
	void DrawStatusPanel(AVormekCharacter* Character);
	void DrawTargetPanel(AVormekMonster* Target);
	void DrawQuickBar(AVormekCharacter* Character);
	void DrawQuickSlotRow(AVormekCharacter* Character, const FVector2D& Origin, int32 Bar, bool bExtraRow);
	void DrawTestSkillBanner();
	void DrawChatWindow();
	void DrawChatFilterWindow();
	void DrawPranaBar(AVormekCharacter* Character);
	void DrawMenuButtons();
	void DrawMainWindow(AVormekCharacter* Character);
	void DrawCharacterInfoWindow(AVormekCharacter* Character);
	void DrawInventoryWindow(AVormekCharacter* Character);
	void DrawSkillsWindow(AVormekCharacter* Character);
	void DrawMapWindow(AVormekCharacter* Character);
	void DrawTextWindow(uint8 Window);
	void DrawItemTooltip(int32 ItemId, int32 Quantity, int64 PriceMode);
	void DrawFrameRateLine();
	// Where a dragged item or skill would land, and its icon at the pointer.
	void DrawDragFeedback();
	void DrawGameCursor();
	// The tooltip block of one level of a skill ("Atual" or "Proximo"); LevelIndex lies inside the
	// skill's levels.
	static void AppendSkillLevelLines(std::vector<std::string>& Lines, const FVormekSkillDef& Skill, int32 SkillId,
		const FVormekSkillCatalog& Catalog, const std::string& Label, int32 LevelIndex);

	// Drag upkeep of the frame.
	void UpdateMainWindowDrag();
	void UpdateDialogWindowDrag();
	// The default origin plus the window's drag offset, kept on screen.
	FVector2D GetMainWindowPosition(uint8 Window, const FVector2D& DefaultOrigin, const FVector2D& Size) const;
	FVector2D GetQuickBarOrigin() const;
	// The slot value at Bar * 10 + Slot: 0 empty, an item id, or 1,000,000 + a skill id.
	int32 GetQuickSlotValue(int32 Bar, int32 Slot) const;

	// Frame state.
	bool bInterfaceHidden = false;
	bool bQuitRequested = false;
	// The main window shown in the shared main-window frame (an action id 31..43), if any.
	std::optional<uint8> MainWindow;
	FVormekHudRect MainWindowRect;
	std::map<uint8, FVector2D> MainWindowDragOffsets;
	std::optional<uint8> DraggedMainWindow;
	FVector2D MainWindowGrab = FVector2D(0.0, 0.0);
	FVormekHudRect ResolutionButtonRect;
	FVormekHudRect QuitButtonRect;

	// Message log and chat window.
	std::vector<FVormekHudMessage> MessageLog;
	double LastMessageTime = -1.0e9;
	int32 ChatScrollOffset = 0;
	bool bChatInputOpen = false;
	std::string ChatInputText;
	int32 ChatTab = 1;
	int32 ChatSetNumber = 0;
	std::array<bool, 6> ChatChannelFilters = {true, true, true, true, true, true};
	bool bChatFilterOpen = false;
	FVormekHudRect ChatFilterRect;
	// The six filter rows of the chat filter window as last drawn, by channel.
	std::vector<FVormekHudRect> ChatFilterRegions;
	std::string WhisperReplyTarget;

	// Quick bar (a new HUD has it locked, vertical and collapsed).
	int32 ActiveBar = 0;
	FVector2D QuickBarPosition = FVector2D(0.0, 0.0);
	bool bQuickBarLocked = true;
	bool bQuickBarHorizontal = false;
	bool bQuickBarExtraOpen = false;
	int32 FlashSlot = -1;
	double FlashUntil = 0.0;
	// World time at which the shade of an item used from the bar ends, by item id.
	std::map<int32, double> ItemCooldowns;

	// Drags begun by the press handling.
	bool bItemDragging = false;
	bool bItemDragMoved = false;
	int32 DragContainer = 0;
	int32 DragSlot = -1;
	int32 DragItemId = 0;
	bool bSkillDragging = false;
	bool bSkillDragMoved = false;
	int32 DragSkillId = 0;

	// The quick bar's slots and placement (VormekQuickBar.cpp), the drags and drops
	// (VormekHUDDrag.cpp) and the chat line (VormekHUDChat.cpp): what the press and key dispatch
	// call. A "Press" returns whether the press was taken.
	FVormekQuickBarSlots QuickBar;
	int64 QuickBarCharacterId = -1;
	bool bQuickBarDragging = false;
	FVector2D QuickBarGrab = FVector2D(0.0, 0.0);
	// Reloads the layout and the character's slot file when the character changes.
	void LoadQuickBar(int64 CharacterId);
	void LoadQuickBarLayout();
	// False when the file could not be written.
	bool SaveQuickBar();
	bool SaveQuickBarLayout();
	// The bar the extra row shows: 1, or 0 while bar 1 is active.
	int32 GetExtraRowBar() const;
	bool GetQuickSlotUnderPointer(
		const FVector2D& Point, int32& OutBar, int32& OutSlot, FVormekHudRect* OutRect = nullptr) const;
	// Assigns the hovered bag item or skill row instead, else returns the value to use (0: none).
	int32 PressQuickSlot(int32 Bar, int32 Slot, UVormekInventoryComponent* InInventory, int64 CharacterId);
	int32 PressActiveBarSlot(int32 Slot, UVormekInventoryComponent* InInventory, int64 CharacterId);
	void UseQuickSlot(int32 Bar, int32 Slot);
	void UseActiveBarSlot(int32 Slot);
	void UpdateQuickBarDrag();
	// Stage 1: the lock button and the slots, taken before the windows' own presses; stage 2: the
	// orientation switch, the page button and the body, taken after them.
	bool HandleQuickBarPress(const FVector2D& Point, int32 Stage);
	// A right press on the page button steps the active bar.
	bool HandleQuickBarRightPress(const FVector2D& Point);
	// The bar's body, buttons or slots hold the point.
	bool IsPointOnQuickBar(const FVector2D& Point) const;
	// Sets and saves a slot; the notice confirms it, or says that the file could not be written.
	void AssignQuickSlot(int32 Bar, int32 Slot, int32 Value, const std::string& Name, bool bNameBar);
	// A main window (with its title strip) or, when asked, an NPC window lies over the point.
	bool IsPointOverQuickBarCover(const FVector2D& Point, bool bNpcWindowsCover) const;
	bool PressQuickBarButtons(const FVector2D& Point);

	FVector2D ItemDragStart = FVector2D(0.0, 0.0);
	double LastBagClickTime = -1.0e9;
	int32 LastBagClickSlot = -1;
	FVector2D SkillDragStart = FVector2D(0.0, 0.0);
	// A press on a bag or equipment item of the open inventory: a double click or a drag start.
	bool HandleItemPress(const FVector2D& Point);
	// A press on a skill row of the open skills window.
	bool HandleSkillPress(const FVector2D& Point);
	void UpdateItemDrag();
	void DropDraggedItem(const FVector2D& Point);
	void UpdateSkillDrag();
	void DropDraggedSkill(const FVector2D& Point);

	void SubmitChatInput();
	void OpenChatInput(const std::string& Text);

	// Character information, inventory and skills windows.
	std::array<FVormekHudRect, 4> PointButtonRects;
	bool bCanSpendPoints = false;
	int32 BagPage = 0;
	std::array<FVormekHudRect, 4> SkillTabRects;
	int32 SkillTab = 0;
	std::vector<FVormekSkillHit> SkillRows;
	std::vector<FVormekSkillHit> SkillLearnButtons;
	std::array<FVormekHudRect, 2> SkillPageArrows;
	int32 SkillPage = 0;
	int32 SkillPageCount = 0;

	// Social and economy windows (drawn by their own windows; the Escape chain closes them).
	int32 SocialFocus = 0;
	TWeakObjectPtr<AVormekCharacter> ViewedShopSeller;
	bool bTradeOpen = false;
	bool bOwnShopOpen = false;
	bool bStorageOpen = false;
	bool bPartyOpen = false;
	bool bAshramOpen = false;
	bool bMailOpen = false;

	// NPC side: the open dialog, its shop and sell windows, the teleport list and their table.
	int32 DialogNpcId = 0;
	bool bNpcShopOpen = false;
	bool bNpcSellOpen = false;
	int32 TeleportPortalId = 0;
	int32 LastTeleportPortalId = 0;
	FVormekHudRect TeleportRect;
	// Teleport rows as last drawn: the destination portal, 0 for "[Sair]".
	std::vector<FVormekHudHitRow> TeleportRows;
	FVormekHudWindowTable NpcWindows;

	// Input: the routing of touches and the wheel, and the press dispatch (Hud/VormekHUDInput.cpp).
	// Each press or right press returns whether the HUD took it; what it does not take goes to the
	// world. Presses test what the drawers recorded in the last frame.
	bool RoutePointerEvent(const FVector2D& Point, uint8 Phase);
	bool ScrollWindowAt(const FVector2D& Point, int32 Delta);
	bool ScrollWindowUnderPointer(int32 Delta);
	bool HandlePointerPress(const FVector2D& Point);
	bool HandleDialogWindowPress(const FVector2D& Point);
	bool HandleRightClick(const FVector2D& Point, int32& BagSlot, uint8& EquipSlot);
	bool IsPointOverHud(const FVector2D& Point) const;
	// Edges included, summed in single precision.
	static bool IsPointInRect(const FVector2D& Point, float X, float Y, float W, float H);
	bool OpenNpcDialogAt(const FVector2D& Point);
	void SellBagItem(int32 BagSlot);
	// A press on the crystal of the portal the character stands in opens its teleport list.
	bool TryClickPortal(const FVector2D& Point);
	// The NPC-side windows in the table brought in line with the dialog state.
	void SyncDialogWindows();
	// Items sold to the NPC since the sell window opened, newest last, at most 60.
	std::vector<int32> SoldItemIds;

	// What the press dispatch and the viewport routing call in the windows that own them.
	bool HandleSocialWindowPress(const FVector2D& Point);
	bool IsPointOverSocialWindow(const FVector2D& Point) const;
	// The rows of an NPC-side window after its frame took the press (buy, sell, exchange, quest,
	// dialog buttons, teleport targets).
	void HandleNpcWindowContentPress(uint8 Window, const FVector2D& Point, AVormekCharacter* Character);
	// The own-shop window's title and entries taken from the character when it opens.
	void PrepareOwnShopWindow(AVormekCharacter* Character);
	// The resolution button (options window and login screen): its text, and a click that steps to
	// the next listed resolution and applies it.
	std::string GetResolutionText() const;
	std::string CycleResolution();
	UGameViewportClient* GetGameViewport() const;
	// Keys of the chat line and of the focused social text field.
	bool HandleTextInputKey(const FKey& Key);
	std::string* GetFocusedSocialText();
	int32 GetFocusedSocialTextLimit() const;
	int32 ResolutionIndex = -1;
	// NPC-side windows (VormekHUDNpcWindows.cpp): drawn over the social windows every frame while
	// the interface is shown; HandleDialogWindowPress gives their rows to HandleNpcWindowContentPress.
	void DrawNpcWindows(AVormekCharacter* Character);
	void DrawNpcDialogWindow(const FVormekNpcDef& Npc, const AVormekNpc& NpcActor);
	void DrawNpcShopWindow(const FVormekNpcDef& Npc, const AVormekNpc& NpcActor);
	void DrawNpcSellWindow(const FVormekNpcDef& Npc);
	void DrawTeleportWindow(AVormekCharacter* Character, const FVormekPortalDef& Portal);
	void DrawDialogWindowFrame(uint8 Window, float X, float Y, float W, float H, const std::string& Title, int32 Style);
	// The trial runs' command file (VormekHUDQa.cpp), polled every in-game frame; its commands
	// fill these two in place of the NPC's own text and wares.
	void RunQaNpcCommands();
	void RunQaNpcCommand(const std::vector<std::string>& Words);
	std::string QaDialogText;
	std::vector<FVormekNpcShopEntry> QaShopItems;
	FVormekHudRect NpcDialogRect;
	FVormekHudRect NpcShopRect;
	FVormekHudRect NpcSellRect;
	// Rows as last drawn: commands (1 buy, 2 sell, 4 leave), exchanges, job options (quest id and
	// choice) and the shop cells that hold an item (item id).
	std::vector<FVormekHudHitRow> DialogCommandHits;
	std::vector<FVormekHudHitRow> DialogExchangeHits;
	std::vector<FVormekHudHitRow> DialogJobHits;
	std::vector<FVormekHudHitRow> ShopCellHits;

	// Social and economy windows (VormekHUDSocialWindows.cpp, with HandleSocialWindowPress and
	// IsPointOverSocialWindow): drawn after the main windows; a press reaches the one drawn on top.
	void DrawSocialWindows(AVormekCharacter* Character);
	void DrawInvitations(AVormekCharacter* Character);
	void DrawStorageWindow(AVormekCharacter* Character);
	void DrawOwnShopWindow(AVormekCharacter* Character);
	void DrawViewedShopWindow(AVormekCharacter* Character);
	void DrawTradeWindow(AVormekCharacter* Character);
	void DrawPartyWindow(AVormekCharacter* Character);
	void DrawAshramWindow(AVormekCharacter* Character);
	void DrawMailWindow(AVormekCharacter* Character);
	// The wheel over a shop list scrolls it; true when a shop window holds the point.
	bool ScrollSocialWindowAt(const FVector2D& Point, int32 Delta);
	// The pending lists that bag double clicks edit while the trade or own shop window is open.
	void SubmitTradeOffer(AVormekCharacter* Character);
	void ToggleTradeOfferItem(AVormekCharacter* Character, int32 BagSlot);
	void TogglePersonalShopItem(AVormekCharacter* Character, int32 BagSlot);
	FVormekHudRect TradeInviteRect;
	FVormekHudRect PartyInviteRect;
	std::vector<FVormekHudHitRegion> InviteRegions;
	int32 StoragePage = 0;
	FVormekHudRect StorageRect;
	std::vector<FVormekHudHitRegion> StorageRegions;
	int32 LastStorageClickSlot = -1;
	double LastStorageClickTime = 0.0;
	FVormekHudRect OwnShopRect;
	std::vector<FVormekHudHitRegion> OwnShopRegions;
	std::string ShopTitleText = "Minha Loja";
	int64 ShopUnitPrice = 1000;
	std::vector<FVormekPersonalShopEntry> ShopEntries;
	int32 OwnShopScroll = 0;
	FVormekHudRect ViewedShopRect;
	std::vector<FVormekHudHitRegion> ViewedShopRegions;
	int32 ViewedShopScroll = 0;
	FVormekHudRect TradeRect;
	std::vector<FVormekHudHitRegion> TradeRegions;
	std::vector<FVormekPersonalShopEntry> TradeOfferEntries;
	int64 TradeOfferGold = 0;
	FVormekHudRect PartyRect;
	std::vector<FVormekHudHitRegion> PartyRegions;
	std::string InviteNameText;
	FVormekHudRect AshramRect;
	std::vector<FVormekHudHitRegion> AshramRegions;
	std::string AshramText;
	std::string UnionText;
	FVormekHudRect MailRect;
	std::vector<FVormekHudHitRegion> MailRegions;
	std::vector<std::string> Friends;
	std::string FriendText;
	std::string MailToText;
	std::string MailSubjectText;
	std::string MailBodyText;

private:
	UTexture2D* FindOrLoad(const std::string& Key, const std::string& RelativePath);

	// The one cache of interface images, by lower-cased key.
	std::unordered_map<std::string, std::shared_ptr<UTexture2D>> HudTextures;
};

namespace VormekHUD
{
void AddTooltipLine(std::vector<FVormekTooltipLine>& Lines, const std::string& Text, const FLinearColor& Color);
// A gap, unless the list is empty or already ends with one: separators never lead nor repeat.
void AddTooltipSeparator(std::vector<FVormekTooltipLine>& Lines);

// The colour of a chat channel's lines, alpha 1; the normal channel's for any unknown value.
FLinearColor GetChannelColor(uint8 Channel);
} // namespace VormekHUD

// Whether the front end shows the server list after login: "VormekForceServerScreen", or
// "VormekAutoScreen=" "server", or "VormekServerCount=" above 1; "VormekAutoScreen=" "char" skips it.
bool ShouldShowServerScreen();
