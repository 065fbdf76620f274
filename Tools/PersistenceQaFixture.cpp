// A disposable persistence backend on the loopback interface for the HTTP reconnect case: it
// answers the internal persistence API from stored documents (character 77 restores, its saves
// are kept and loaded back; saves of character 88 get 503), points the game at itself with the
// fixture's dummy token and runs the one case in the game's executable.
//
//     UlmarithPersistenceQaFixture <Ulmarith executable> [more arguments for it]
//
// The exit code is the game's.
#include "Core/CommandLine.h"
#include "Http/TestServer/HttpTestServer.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
const char* const DummyToken = "sample-mock-value-sample-mock-value-z-";

class FBackend
{
public:
	FBackend()
	{
		States[77] = R"({"characterId":77,"zoneId":7,"x":1,"y":2,"z":3,"yaw":0,"level":1,"prana":0,"gold":0,)"
					 R"("inventory":[{"container":0,"slot":1,"itemId":100,"quantity":5,)"
					 R"("props":{"nested":{"serial":9007199254740993}}}]})";
		States[88] = R"({"characterId":88,"zoneId":1,"x":0,"y":0,"z":0,"yaw":0,"level":1,"prana":0,"gold":0,)"
					 R"("inventory":[]})";
		Server.SetHandler([this](const FHttpTestServer::FRequest& Request) { return Answer(Request); });
	}

	FHttpTestServer Server;

private:
	FHttpTestServer::FResponse Answer(const FHttpTestServer::FRequest& Request)
	{
		if (Request.GetHeader("Authorization") != std::string("Bearer ") + DummyToken)
		{
			return {401, "{}"};
		}
		long long Id = 0;
		char Resource[16] = {};
		if (std::sscanf(Request.Path.c_str(), "/internal/characters/%lld/%15s", &Id, Resource) != 2)
		{
			return {404, "{}"};
		}
		std::lock_guard Lock(Mutex);
		if (Request.Method == "GET" && std::string(Resource) == "state" && States.count(Id))
		{
			return {200, States[Id]};
		}
		if (Request.Method == "POST" && std::string(Resource) == "save" && Request.Body.size() > 1)
		{
			if (Id == 88)
			{
				return {503, "{}"};
			}
			States[Id] = "{\"characterId\":" + std::to_string(Id) + "," + Request.Body.substr(1);
			return {204, ""};
		}
		return {404, "{}"};
	}

	std::mutex Mutex;
	std::map<long long, std::string> States;
};
} // namespace

int main(int ArgC, char** ArgV)
{
	if (ArgC < 2)
	{
		std::fprintf(stderr, "usage: %s <Ulmarith executable> [arguments]\n", ArgV[0]);
		return 2;
	}
	FBackend Backend;
	if (!Backend.Server.Start())
	{
		std::fprintf(stderr, "the loopback backend could not start\n");
		return 2;
	}
	const std::string BaseUrl = Backend.Server.GetBaseUrl();
	FPlatformMisc::SetEnvironmentVar("VORMEK_PERSISTENCE_URL", BaseUrl);
	FPlatformMisc::SetEnvironmentVar("VORMEK_PERSISTENCE_TOKEN", DummyToken);

	std::vector<std::string> Arguments = {ArgV[1], "-ExecCmds=Automation RunTests Vormek.Persistence.HttpReconnect",
		"-Unattended", "-VormekPersistenceQaFixture=" + BaseUrl};
	for (int Index = 2; Index < ArgC; ++Index)
	{
		Arguments.push_back(ArgV[Index]);
	}
	std::vector<char*> Pointers;
	for (std::string& Argument : Arguments)
	{
		Pointers.push_back(Argument.data());
	}
	Pointers.push_back(nullptr);
	pid_t Child = 0;
	if (posix_spawn(&Child, ArgV[1], nullptr, nullptr, Pointers.data(), environ) != 0)
	{
		std::fprintf(stderr, "could not start %s\n", ArgV[1]);
		return 2;
	}
	int Status = 0;
	if (waitpid(Child, &Status, 0) != Child)
	{
		return 2;
	}
	Backend.Server.Stop();
	return WIFEXITED(Status) ? WEXITSTATUS(Status) : 1;
}
