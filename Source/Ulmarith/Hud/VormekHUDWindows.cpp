/*
 * Keeps a small set of HUD windows on screen and decides which one a pointer press, drag or wheel
 * step reaches. ZOrder lists the open windows from back to front, so hit tests walk it from its
 * end. A drag runs from BeginWindowDrag through UpdateWindowDrag to EndWindowDrag and changes only
 * DragOffset, which GetWindowOrigin adds to a window's default place. Frames, areas and scroll
 * limits are only cleared here, so they must be filled after opening before a window can be hit or
 * scrolled.
 */
#include "Hud/VormekHUDWindows.h"

#include <algorithm>
#include <cmath>

namespace
{
// The highest origin a window may have: 4 pixels left and right, 14 above and 16 below.
FVector2D MaxDialogOrigin(const FVector2D& Viewport, const FVector2D& Size)
{
	// The lower bounds keep the maximum from falling below the minimum that std::clamp is given. A
	// 900 wide window in an 800 wide viewport yields -104, raised to 4.
	const float MaxX = std::max(static_cast<float>(Viewport.X - Size.X - 4.0), 4.0f);
	const float MaxY = std::max(static_cast<float>(Viewport.Y - Size.Y - 16.0), 14.0f);
	return FVector2D(MaxX, MaxY);
}

FVector2D CentredDialogOrigin(const FVector2D& Viewport, const FVector2D& Size)
{
	const float W = static_cast<float>(std::max(Viewport.X, Size.X));
	// The extra 30 leaves at least 15 pixels above a window taller than the viewport.
	const float H = static_cast<float>(std::max(Viewport.Y, Size.Y + 30.0));
	// Adding a half before flooring rounds to a whole pixel: 1920 less 301 halves to 809.5 and
	// gives 810.
	const double X = std::floor((W - Size.X) * 0.5 + 0.5);
	const double Y = std::max(std::floor((H - Size.Y) * 0.5 + 0.5), 15.0);
	return FVector2D(X, Y);
}

size_t Index(uint8 Window)
{
	// Numbers above 3 share the last slot.
	return std::min<size_t>(Window, 3);
}
} // namespace

FVector2D VormekHUD::ClampDialogOrigin(const FVector2D& Viewport, const FVector2D& Origin, const FVector2D& Size)
{
	const FVector2D Max = MaxDialogOrigin(Viewport, Size);
	return FVector2D(std::clamp(Origin.X, 4.0, Max.X), std::clamp(Origin.Y, 14.0, Max.Y));
}

FVector2D VormekHUD::GetCentredDialogOrigin(const FVector2D& Viewport, const FVector2D& Size)
{
	return ClampDialogOrigin(Viewport, CentredDialogOrigin(Viewport, Size), Size);
}

FVormekHudWindow& FVormekHudWindowTable::GetWindow(uint8 Window)
{
	return Windows[Index(Window)];
}

const FVormekHudWindow& FVormekHudWindowTable::GetWindow(uint8 Window) const
{
	return Windows[Index(Window)];
}

void FVormekHudWindowTable::BringWindowToFront(uint8 Window)
{
	// Erasing first keeps one entry per window and also drops a closed one.
	std::erase(ZOrder, Window);
	if (Window < Windows.size() && Windows[Window].bOpen)
	{
		ZOrder.push_back(Window);
	}
}

bool FVormekHudWindowTable::SetWindowOpen(uint8 Window, bool bOpen)
{
	FVormekHudWindow& Entry = GetWindow(Window);
	if (bOpen && !Entry.bOpen)
	{
		// Must be set before BringWindowToFront, which lists open windows only. A window already
		// open keeps its scroll, offset and depth.
		Entry.bOpen = true;
		for (FVormekHudScroll& Scroll : Entry.Scrolls)
		{
			Scroll.Value = 0;
		}
		Entry.DragOffset = FVector2D(0.0, 0.0);
		BringWindowToFront(static_cast<uint8>(Index(Window)));
	}
	else if (!bOpen && Entry.bOpen)
	{
		CloseHudWindow(Window);
	}
	return Entry.bOpen;
}

void FVormekHudWindowTable::CloseHudWindow(uint8 Window)
{
	const uint8 Slot = static_cast<uint8>(Index(Window));
	FVormekHudWindow& Entry = Windows[Slot];
	Entry.bOpen = false;
	Entry.DragOffset = FVector2D(0.0, 0.0);
	Entry.Frame = FVormekHudRect();
	Entry.Areas.fill(FVormekHudRect());
	Entry.Scrolls.fill(FVormekHudScroll());
	std::erase(ZOrder, Slot);
	// Closing another window leaves a running drag alone.
	if (bDragging && DraggedWindow == Slot)
	{
		bDragging = false;
		bPointerDrag = false;
	}
}

void FVormekHudWindowTable::ResetHudWindows()
{
	for (uint8 Window = 0; Window < 4; ++Window)
	{
		CloseHudWindow(Window);
	}
}

std::vector<uint8> FVormekHudWindowTable::GetWindowsTopFirst() const
{
	return std::vector<uint8>(ZOrder.rbegin(), ZOrder.rend());
}

uint8 FVormekHudWindowTable::GetWindowAt(const FVector2D& Point) const
{
	for (auto It = ZOrder.rbegin(); It != ZOrder.rend(); ++It)
	{
		const FVormekHudWindow& Entry = GetWindow(*It);
		if (Entry.bOpen &&
			(VormekHUD::ContainsWithTitleStrip(Entry.Frame, Point) ||
				(Entry.Frame.IsPresent() && VormekHUD::IsPointOnCloseButton(Entry.Frame, Point))))
		{
			return *It;
		}
	}
	return NoWindow;
}

bool FVormekHudWindowTable::BeginWindowDrag(uint8 Window, const FVector2D& Point, bool bInPointerDrag)
{
	const FVormekHudWindow& Entry = GetWindow(Window);
	if (!Entry.bOpen)
	{
		return false;
	}
	const FVormekHudRect& Frame = Entry.Frame;
	// The rightmost 26 pixels start no drag, so a 300 wide frame can be grabbed over 274.
	const double TitleW = std::max(Frame.W - 26.0, 0.0);
	const double TitleY = Frame.Y - 9.0;
	if (!(TitleW > 0.0) || Point.X < Frame.X || Point.X > Frame.X + TitleW || Point.Y < TitleY ||
		Point.Y > TitleY + 32.0)
	{
		return false;
	}
	BringWindowToFront(static_cast<uint8>(Index(Window)));
	DraggedWindow = static_cast<uint8>(Index(Window));
	bDragging = true;
	bPointerDrag = bInPointerDrag;
	GrabOffset = FVector2D(Point.X - Frame.X, Point.Y - Frame.Y);
	return true;
}

void FVormekHudWindowTable::UpdateWindowDrag(const FVector2D& Pointer)
{
	if (!bDragging)
	{
		return;
	}
	FVormekHudWindow& Entry = GetWindow(DraggedWindow);
	if (!Entry.bOpen || !Entry.Frame.IsPresent())
	{
		bDragging = false;
		bPointerDrag = false;
		return;
	}
	// Frame less DragOffset is the undragged origin, if the frame was placed with this offset and
	// not clamped. With frame 120, offset 20, grab 15 and pointer 165, the new offset is 165 - 15
	// - 100 = 50.
	Entry.DragOffset.X = Pointer.X - GrabOffset.X - (Entry.Frame.X - Entry.DragOffset.X);
	Entry.DragOffset.Y = Pointer.Y - GrabOffset.Y - (Entry.Frame.Y - Entry.DragOffset.Y);
}

void FVormekHudWindowTable::EndWindowDrag()
{
	bDragging = false;
	bPointerDrag = false;
}

bool FVormekHudWindowTable::ScrollWindowAt(const FVector2D& Point, int32 Delta)
{
	if (Delta == 0)
	{
		return false;
	}
	for (auto It = ZOrder.rbegin(); It != ZOrder.rend(); ++It)
	{
		FVormekHudWindow& Entry = GetWindow(*It);
		const FVormekHudRect& Frame = Entry.Frame;
		if (!Entry.bOpen || !Frame.IsPresent() || Point.X < Frame.X || Point.X > Frame.X + Frame.W ||
			Point.Y < Frame.Y - 9.0 || Point.Y > Frame.Y + Frame.H)
		{
			continue;
		}
		FVormekHudScroll* List = nullptr;
		const FVormekHudRect& Area = Entry.Areas[0];
		const bool bInFirstArea = Area.IsPresent() && Point.X >= Area.X && Point.X <= Area.X + Area.W &&
			Point.Y >= Area.Y && Point.Y <= Area.Y + Area.H;
		// A shop's third list takes the wheel wherever the pointer is. Otherwise the first list
		// scrolls if the pointer is in its area or the second has no range.
		if (Entry.Kind == EVormekNpcWindow::NpcShop && Entry.Scrolls[2].Max > 0)
		{
			List = &Entry.Scrolls[2];
		}
		else if (Entry.Scrolls[0].Max > 0 && (Entry.Scrolls[1].Max <= 0 || bInFirstArea))
		{
			List = &Entry.Scrolls[0];
		}
		else if (Entry.Scrolls[1].Max > 0)
		{
			List = &Entry.Scrolls[1];
		}
		if (List != nullptr)
		{
			List->Value = std::max(std::min(List->Value + Delta, List->Max), 0);
		}
		// The topmost window under the pointer uses up the wheel step even with nothing to scroll,
		// so windows beneath stay still.
		return true;
	}
	return false;
}

FVector2D FVormekHudWindowTable::GetWindowOrigin(uint8 Window, const FVector2D& Viewport, const FVector2D& Size) const
{
	return GetWindowOrigin(Window, Viewport, Size, CentredDialogOrigin(Viewport, Size));
}

FVector2D FVormekHudWindowTable::GetWindowOrigin(
	uint8 Window, const FVector2D& Viewport, const FVector2D& Size, const FVector2D& DefaultOrigin) const
{
	const FVector2D Max = MaxDialogOrigin(Viewport, Size);
	const FVector2D& Offset = GetWindow(Window).DragOffset;
	// The default is clamped before the offset is added, so a drag counts from the visible place.
	// With a maximum of 496, default 600 and offset -50 give 446.
	const double X = std::clamp(std::clamp(DefaultOrigin.X, 4.0, Max.X) + Offset.X, 4.0, Max.X);
	const double Y = std::clamp(std::clamp(DefaultOrigin.Y, 14.0, Max.Y) + Offset.Y, 14.0, Max.Y);
	return FVector2D(X, Y);
}
