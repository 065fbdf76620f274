/*
 * Lets modules linked into the executable announce themselves without a central list. The macros
 * define static objects whose constructors run during static initialization and hand a name and a
 * factory to the one FModuleManager. Creating the module is left to the factory, so registration
 * itself does not construct it. The manager then loads and unloads modules through the
 * IModuleInterface hooks.
 */
#pragma once

#include "Core/CoreTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IModuleInterface
{
public:
	// Modules are owned and destroyed through pointers to this base, which needs a virtual
	// destructor.
	virtual ~IModuleInterface() = default;
	// The hooks have empty bodies so that a module overrides just the ones it needs.
	virtual void StartupModule() {}
	virtual void PreUnloadCallback() {}
	virtual void PostLoadCallback() {}
	virtual void ShutdownModule() {}
	virtual bool SupportsDynamicReloading() { return true; }
	virtual bool SupportsAutomaticShutdown() { return true; }
	virtual bool IsGameModule() const { return false; }
};

// The engine's default module: does nothing at start-up or shut-down.
class FDefaultModuleImpl : public IModuleInterface
{
};

class FDefaultGameModuleImpl : public FDefaultModuleImpl
{
public:
	bool IsGameModule() const override { return true; }
};

// Modules linked into the executable register a factory at load; the launch code loads them.
class FModuleManager
{
public:
	using FInitializer = std::function<std::unique_ptr<IModuleInterface>()>;

	static FModuleManager& Get();

	void RegisterStaticallyLinkedModule(const std::string& Name, FInitializer Initializer, bool bPrimaryGame);
	IModuleInterface* LoadModule(const std::string& Name);
	bool IsModuleLoaded(const std::string& Name) const;
	// Loads every registered module, in registration order.
	void LoadAllModules();
	void UnloadAllModules();
	std::vector<std::string> GetRegisteredModuleNames() const;
	const std::string& GetPrimaryGameModuleName() const { return PrimaryGame; }
	// The build target name handed over at load.
	void SetTargetName(const std::string& Name) { TargetName = Name.substr(0, 126); }
	const std::string& GetTargetName() const { return TargetName; }

private:
	struct FEntry
	{
		std::string Name;
		FInitializer Initializer;
		// Starts out null and owns the instance. The module lives on the heap, so pointers to it
		// stay valid when Entries grows and moves its elements.
		std::unique_ptr<IModuleInterface> Module;
	};
	std::vector<FEntry> Entries;
	std::string PrimaryGame;
	std::string TargetName;
};

// Exists for the side effect of its constructor. The language sets no order for such objects
// across source files, so a module should not rely on being registered before one from another
// file.
struct FStaticallyLinkedModuleRegistrant
{
	FStaticallyLinkedModuleRegistrant(
		const char* Name, FModuleManager::FInitializer Initializer, bool bPrimaryGame, const char* TargetName = nullptr)
	{
		FModuleManager::Get().RegisterStaticallyLinkedModule(Name, std::move(Initializer), bPrimaryGame);
		// Modules without a target name pass null, which must neither become a std::string nor
		// overwrite the name set by the primary game module.
		if (TargetName)
		{
			FModuleManager::Get().SetTargetName(TargetName);
		}
	}
};

// ModuleName is used both as text and as part of the variable's name, so it must be a bare
// identifier, not a quoted string. The lambda converts to the base pointer type that FInitializer
// returns.
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName)                                                                  \
	static FStaticallyLinkedModuleRegistrant ModuleRegistrant##ModuleName(                                             \
		#ModuleName, [] { return std::unique_ptr<IModuleInterface>(new ModuleImplClass()); }, false)

// Differs in passing true for bPrimaryGame and in handing GameName on as the target name.
#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleImplClass, ModuleName, GameName)                                           \
	static FStaticallyLinkedModuleRegistrant ModuleRegistrant##ModuleName(                                             \
		#ModuleName, [] { return std::unique_ptr<IModuleInterface>(new ModuleImplClass()); }, true, GameName)
