// The client as a player runs it: `Ulmarith` in a real window on an X server of the test's own
// (Xvfb), driven with real X events (xdotool): typing into the login fields against a loopback
// account service, a HUD window's key in a joined zone, the console's "shot" at the window's size
// after a resize; the roles and places where no window may open; and the window that stays, saying
// why, when a shader of the renderer does not compile.
#include "Launch/TestSupport/ChildProcess.h"
#include "Launch/TestSupport/XvfbDisplay.h"

#include "Canvas/ImageUtils.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "Http/TestServer/HttpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>
#include <unistd.h>

namespace
{
bool WaitUntil(const std::function<bool()>& Condition, double Seconds)
{
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	while (std::chrono::steady_clock::now() < Deadline)
	{
		if (Condition())
		{
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return Condition();
}

std::string TestDir()
{
	const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
	// The process id keeps it apart from the same test in the whole-suite run beside it.
	const std::string Dir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved/ClientWindow/" + Info->test_suite_name() +
		"." + Info->name() + "-" + std::to_string(::getpid());
	std::error_code Ignored;
	std::filesystem::remove_all(Dir, Ignored);
	std::filesystem::create_directories(Dir);
	return Dir;
}

FRgbaImage ReadPng(const std::string& Path)
{
	std::ifstream File(Path, std::ios::binary);
	const std::vector<uint8> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
	FRgbaImage Image;
	FImageUtils::DecodePng(Bytes, Image);
	return Image;
}

// The client's process, its log, and its window on the test's display.
class FWindowedClient
{
public:
	bool Start(const FXvfbDisplay& InDisplay, const std::string& Dir, std::vector<std::string> Switches)
	{
		Display = &InDisplay;
		LogPath = Dir + "/client.log";
		std::vector<std::string> Arguments = {std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-NoLogFile",
			"-SavedDir=" + Dir + "/Saved", "-ResX=800", "-ResY=600", "-windowed", "-RunSeconds=120"};
		Arguments.insert(Arguments.end(), Switches.begin(), Switches.end());
		return Process.Start(Arguments, {"DISPLAY=" + InDisplay.GetDisplay()}, LogPath, "DISPLAY=");
	}

	std::string Log() const { return ChildProcess::ReadFile(LogPath); }
	bool WaitForLog(const std::string& Text, double Seconds) const
	{
		return WaitUntil([&] { return Log().find(Text) != std::string::npos; }, Seconds);
	}

	// The window titled "Ulmarith", shown and focused; empty when none was within the time.
	std::string WaitForWindow(double Seconds)
	{
		const bool bFocused = WaitUntil(
			[&]
			{
				std::string Found;
				std::string Focus;
				Display->Tool({"xdotool", "search", "--onlyvisible", "--name", "^Ulmarith$"}, &Found);
				Window = Found.substr(0, Found.find('\n'));
				if (Window.empty())
				{
					return false;
				}
				Display->Tool({"xdotool", "windowfocus", Window});
				Display->Tool({"xdotool", "getwindowfocus"}, &Focus);
				return Focus.substr(0, Focus.find('\n')) == Window;
			},
			Seconds);
		// The first frame is up before the test types.
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		return bFocused ? Window : std::string();
	}

	bool Xdotool(std::vector<std::string> Arguments) const
	{
		Arguments.insert(Arguments.begin(), "xdotool");
		return Display->Tool(std::move(Arguments));
	}

	// The paths of the screenshots saved so far, in order.
	std::vector<std::string> Shots() const
	{
		std::vector<std::string> Paths;
		const std::string Text = Log();
		const std::regex Saved("Screenshot saved: ([^\\n]+)");
		for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Saved); It != std::sregex_iterator(); ++It)
		{
			Paths.push_back((*It)[1]);
		}
		return Paths;
	}

	// "shot" typed on the console, which runs it after the frame that handled the keys before it;
	// the path of the screenshot, empty when none was saved.
	std::string ConsoleShot()
	{
		const size_t Before = Shots().size();
		Xdotool({"key", "grave"});
		Xdotool({"type", "--delay", "30", "shot"});
		Xdotool({"key", "Return"});
		WaitUntil([&] { return Shots().size() > Before; }, 20.0);
		return Shots().size() > Before ? Shots().back() : std::string();
	}

	int Stop() { return Process.Stop(); }

private:
	const FXvfbDisplay* Display = nullptr;
	FChildProcess Process;
	std::string LogPath;
	std::string Window;
};

// Pixels (of the same size) whose colours differ by more than a little: the world behind the HUD
// moves and shimmers from one frame to the next (clips, textures under the anti-aliasing's jitter).
int32 CountDifferentPixels(const FRgbaImage& A, const FRgbaImage& B)
{
	if (A.Width != B.Width || A.Height != B.Height)
	{
		return -1;
	}
	int32 Count = 0;
	for (size_t Index = 0; Index + 3 < A.Pixels.size(); Index += 4)
	{
		int32 Difference = 0;
		for (size_t Channel = 0; Channel < 3; ++Channel)
		{
			Difference += std::abs(int32(A.Pixels[Index + Channel]) - int32(B.Pixels[Index + Channel]));
		}
		Count += Difference > 12 ? 1 : 0;
	}
	return Count;
}
} // namespace

TEST(ClientWindow, TypedAccountAndPasswordSignInAndEnterAsksForTheTicket)
{
	FXvfbDisplay Display;
	ASSERT_TRUE(Display.Start()) << "Xvfb (Tools/install-deps.sh installs it) did not start";
	FHttpTestServer Accounts;
	Accounts.SetHandler(
		[](const FHttpTestServer::FRequest& Request) -> FHttpTestServer::FResponse
		{
			if (Request.Method == "POST" && Request.Path == "/public/v1/auth/login")
			{
				return {200,
					R"({"accessToken":"window-token","characters":[{"characterId":5,"name":"Naga5",)"
					R"("classId":0,"level":2,"zoneId":1,"wornItems":[],"face":1,"hair":1}]})"};
			}
			return {503, "{}"};
		});
	ASSERT_TRUE(Accounts.Start());
	FWindowedClient Client;
	// The shot after the first frame says that the front end is up and its fields take typing.
	ASSERT_TRUE(Client.Start(Display, TestDir(), {"-VormekApiUrl=" + Accounts.GetBaseUrl(), "-ExecCmds=shot"}));
	ASSERT_FALSE(Client.WaitForWindow(30.0).empty()) << Client.Log();
	ASSERT_TRUE(Client.WaitForLog("Screenshot saved", 30.0)) << Client.Log();

	// The account field has the focus; Tab moves to the password, Enter signs in.
	Client.Xdotool({"type", "--delay", "40", "hero"});
	Client.Xdotool({"key", "Tab"});
	Client.Xdotool({"type", "--delay", "40", "Right horse!"});
	Client.Xdotool({"key", "Return"});
	ASSERT_TRUE(WaitUntil([&] { return !Accounts.GetRequests().empty(); }, 20.0)) << Client.Log();
	const FHttpTestServer::FRequest Login = Accounts.GetRequests()[0];
	EXPECT_EQ(Login.Path, "/public/v1/auth/login");
	EXPECT_NE(Login.Body.find("\"hero\""), std::string::npos) << Login.Body;
	EXPECT_NE(Login.Body.find("\"Right horse!\""), std::string::npos) << Login.Body;

	// The character list comes up with the one character selected: Enter asks for its ticket.
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	Client.Xdotool({"key", "Return"});
	EXPECT_TRUE(WaitUntil(
		[&]
		{
			for (const FHttpTestServer::FRequest& Request : Accounts.GetRequests())
			{
				if (Request.Path == "/public/v1/characters/5/join-ticket" &&
					Request.GetHeader("Authorization") == "Bearer window-token")
				{
					return true;
				}
			}
			return false;
		},
		20.0))
		<< Client.Log();
}

TEST(ClientWindow, TheConsolesShotIsTheWindowsSizeAfterAResize)
{
	FXvfbDisplay Display;
	ASSERT_TRUE(Display.Start());
	FWindowedClient Client;
	ASSERT_TRUE(Client.Start(Display, TestDir(), {"-ExecCmds=shot"}));
	const std::string Window = Client.WaitForWindow(30.0);
	ASSERT_FALSE(Window.empty()) << Client.Log();
	ASSERT_TRUE(WaitUntil([&] { return Client.Shots().size() == 1; }, 20.0)) << Client.Log();
	const FRgbaImage First = ReadPng(Client.Shots()[0]);
	EXPECT_EQ(First.Width, 800);
	EXPECT_EQ(First.Height, 600);

	Client.Xdotool({"windowsize", "--sync", Window, "900", "650"});
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	// The key left of 1 opens the console; its line runs "shot".
	const FRgbaImage Second = ReadPng(Client.ConsoleShot());
	EXPECT_EQ(Second.Width, 900);
	EXPECT_EQ(Second.Height, 650);
}

TEST(ClientWindow, AHudWindowOpensAndClosesWithItsKeyInAJoinedZone)
{
	FXvfbDisplay Display;
	ASSERT_TRUE(Display.Start());
	const std::string Dir = TestDir();
	FChildProcess Zone;
	ASSERT_TRUE(Zone.Start({std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-NoLogFile", "-RunSeconds=120",
							   "-Port=0", "-VormekZone=1", "-SavedDir=" + Dir + "/Zone"},
		{"VORMEK_ALLOW_ANONYMOUS_JOIN=1"}, Dir + "/zone.log"));
	const uint16 Port = Zone.WaitForListenPort(30.0);
	ASSERT_NE(Port, 0) << ChildProcess::ReadFile(Dir + "/zone.log");
	FWindowedClient Client;
	ASSERT_TRUE(Client.Start(Display, Dir, {Printf("-ExecCmds=open 127.0.0.1:%d", int32(Port))}));
	ASSERT_FALSE(Client.WaitForWindow(30.0).empty()) << Client.Log();
	ASSERT_TRUE(Client.WaitForLog("Net: welcomed by", 30.0)) << Client.Log();

	// The zone is on screen once the loading screen is gone: two shots in a row then agree, up to
	// the world's own motion. On a loaded machine that can take a while after the welcome.
	FRgbaImage Closed = ReadPng(Client.ConsoleShot());
	for (int32 Try = 0; Try < 20; ++Try)
	{
		FRgbaImage Again = ReadPng(Client.ConsoleShot());
		const int32 Changed = CountDifferentPixels(Closed, Again);
		Closed = std::move(Again);
		if (Changed >= 0 && Changed < 10000)
		{
			break;
		}
	}

	// I opens the inventory and closes it again.
	Client.Xdotool({"key", "i"});
	const FRgbaImage Open = ReadPng(Client.ConsoleShot());
	Client.Xdotool({"key", "i"});
	const FRgbaImage ClosedAgain = ReadPng(Client.ConsoleShot());
	ASSERT_EQ(Closed.Width, 800) << Client.Log();
	const int32 Opened = CountDifferentPixels(Closed, Open);
	const int32 Reclosed = CountDifferentPixels(Closed, ClosedAgain);
	EXPECT_GT(Opened, 40000) << "the inventory window covers a good part of the view";
	EXPECT_LT(Reclosed, Opened / 4) << "the second press closed it";
}

TEST(ClientWindow, NoWindowOpensForTheServerAndAClientWithoutADisplaySaysSo)
{
	FXvfbDisplay Display;
	ASSERT_TRUE(Display.Start());
	const std::string Dir = TestDir();
	FChildProcess Server;
	ASSERT_TRUE(Server.Start({std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-Port=0", "-NoLogFile",
								 "-RunSeconds=3", "-SavedDir=" + Dir + "/Server"},
		{"DISPLAY=" + Display.GetDisplay()}, Dir + "/server.log", "DISPLAY="));
	ASSERT_NE(Server.WaitForListenPort(30.0), 0) << ChildProcess::ReadFile(Dir + "/server.log");
	std::string Windows;
	Display.Tool({"xdotool", "search", "--name", "Ulmarith"}, &Windows);
	EXPECT_EQ(Windows, "") << "the dedicated server draws nothing";
	EXPECT_TRUE(WaitUntil([&]
		{ return ChildProcess::ReadFile(Dir + "/server.log").find("Exiting with code 0") != std::string::npos; },
		30.0));

	// Without a display the client ends at once with one line that says why, and code 1.
	FChildProcess Client;
	ASSERT_TRUE(Client.Start({std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-NoLogFile", "-RunSeconds=30",
								 "-SavedDir=" + Dir + "/Client"},
		{"DISPLAY=:99999"}, Dir + "/client.log", "DISPLAY="));
	EXPECT_TRUE(WaitUntil([&]
		{ return ChildProcess::ReadFile(Dir + "/client.log").find("Exiting with code 1") != std::string::npos; },
		30.0))
		<< ChildProcess::ReadFile(Dir + "/client.log");
	EXPECT_NE(ChildProcess::ReadFile(Dir + "/client.log").find("The client cannot open its window"), std::string::npos);
}

// A shader of the renderer that does not compile, in a copy of the content: the client and the
// offline world keep their window and say on it, in one line, which shader it is.
TEST(ClientWindow, AShaderThatDoesNotCompileIsNamedOnTheScreenAndTheWindowStays)
{
	struct FCase
	{
		const char* What;
		std::vector<std::string> Switches;
		const char* Title;
	};
	const FCase Cases[] = {
		{"the client", {}, "^Ulmarith$"},
		{"the offline world", {"-VormekOfflineWorld"}, "^Ulmarith - offline world$"},
	};
	FXvfbDisplay Display;
	ASSERT_TRUE(Display.Start(800, 600));
	const std::string Dir = TestDir();
	// The shipped content but for the shaders, one of which is damaged.
	namespace fs = std::filesystem;
	const fs::path Shipped = fs::path(FPaths::ProjectContentDir());
	const fs::path Project = fs::path(Dir) / "Project";
	fs::create_directories(Project / "Content" / "Engine");
	for (const fs::directory_entry& Entry : fs::directory_iterator(Shipped))
	{
		if (Entry.path().filename() != "Engine")
		{
			fs::create_directory_symlink(Entry.path(), Project / "Content" / Entry.path().filename());
		}
	}
	fs::create_directory_symlink(Shipped / "Engine" / "Fonts", Project / "Content" / "Engine" / "Fonts");
	fs::copy(Shipped / "Engine" / "Shaders", Project / "Content" / "Engine" / "Shaders");
	std::ofstream(Project / "Content" / "Engine" / "Shaders" / "Mesh.frag", std::ios::app) << "not a shader line\n";

	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const std::string LogPath = Dir + "/" + Case.What + ".log";
		std::vector<std::string> Arguments = {std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-NoLogFile",
			"-ProjectDir=" + Project.string(), "-SavedDir=" + Dir + "/Saved", "-ResX=800", "-ResY=600", "-windowed",
			"-RunSeconds=60", "-ExecCmds=shot"};
		Arguments.insert(Arguments.end(), Case.Switches.begin(), Case.Switches.end());
		FChildProcess Process;
		// In the sanitizer build: the graphics driver that the failed renderer lets go of leaves
		// its D-Bus buffers unreferenced at exit, which the leak check would report (no frame of
		// ours is in those stacks); every other check stays on.
		ASSERT_TRUE(Process.Start(Arguments,
			{"DISPLAY=" + Display.GetDisplay(), "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}, LogPath, "DISPLAY="));
		auto Log = [&LogPath]
		{
			return ChildProcess::ReadFile(LogPath);
		};
		ASSERT_TRUE(WaitUntil([&] { return Log().find("Screenshot saved: ") != std::string::npos; }, 60.0)) << Log();
		std::string Windows;
		Display.Tool({"xdotool", "search", "--onlyvisible", "--name", Case.Title}, &Windows);
		EXPECT_NE(Windows, "") << "the window stays open";
		EXPECT_NE(Log().find("Render: shader Mesh.frag does not compile: "), std::string::npos) << Log();

		// The on-screen line (yellow) is in the shot, where the engine's messages begin.
		std::smatch Saved;
		const std::string Text = Log();
		ASSERT_TRUE(std::regex_search(Text, Saved, std::regex("Screenshot saved: ([^\\n]+)")));
		const FRgbaImage Shot = ReadPng(Saved[1].str());
		int32 Yellow = 0;
		for (int32 Y = 55; Y < 85 && Y < Shot.Height; ++Y)
		{
			for (int32 X = 0; X < Shot.Width; ++X)
			{
				const FColor Pixel = Shot.GetPixel(X, Y);
				Yellow += Pixel.R > 200 && Pixel.G > 200 && Pixel.B < 80 ? 1 : 0;
			}
		}
		EXPECT_GT(Yellow, 200) << Saved[1].str();
		EXPECT_EQ(Process.Stop(), 0) << Log();
	}
}
