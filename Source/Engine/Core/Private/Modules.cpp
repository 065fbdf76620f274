/*
 * Keeps a list of modules by name and creates each one on first load. Registration stores only an
 * initializer; LoadModule runs it and starts the module, and UnloadAllModules stops and destroys
 * them. The manager owns the modules, and registration order decides the order for loading and
 * unloading them all.
 */
#include "Core/Modules.h"

#include "Core/Log.h"
#include "Core/Str.h"

FModuleManager& FModuleManager::Get()
{
	static FModuleManager Instance;
	return Instance;
}

void FModuleManager::RegisterStaticallyLinkedModule(
	const std::string& Name, FInitializer Initializer, bool bPrimaryGame)
{
	for (const FEntry& Entry : Entries)
	{
		// The first registration wins; a repeat is dropped whole, including its bPrimaryGame flag.
		if (Str::Equals(Entry.Name, Name))
		{
			return;
		}
	}
	Entries.push_back(FEntry{Name, std::move(Initializer), nullptr});
	if (bPrimaryGame)
	{
		PrimaryGame = Name;
	}
}

// Returns the existing module if loaded and null if the name is not registered. The pointer is
// valid until UnloadAllModules.
IModuleInterface* FModuleManager::LoadModule(const std::string& Name)
{
	for (FEntry& Entry : Entries)
	{
		if (Str::Equals(Entry.Name, Name))
		{
			if (!Entry.Module)
			{
				// Stored before StartupModule runs, so a module that asks for itself during
				// startup gets this instance and not a second one. The initializer must not return
				// null.
				Entry.Module = Entry.Initializer();
				Entry.Module->StartupModule();
			}
			return Entry.Module.get();
		}
	}
	return nullptr;
}

// False both for an unknown name and for one not yet loaded; already true while StartupModule
// runs.
bool FModuleManager::IsModuleLoaded(const std::string& Name) const
{
	for (const FEntry& Entry : Entries)
	{
		if (Str::Equals(Entry.Name, Name))
		{
			return Entry.Module != nullptr;
		}
	}
	return false;
}

void FModuleManager::LoadAllModules()
{
	for (FEntry& Entry : Entries)
	{
		LoadModule(Entry.Name);
	}
}

void FModuleManager::UnloadAllModules()
{
	// Reverse registration order, so modules registered later go before those they may build on.
	for (auto It = Entries.rbegin(); It != Entries.rend(); ++It)
	{
		if (It->Module)
		{
			It->Module->PreUnloadCallback();
			It->Module->ShutdownModule();
			// The entry and its initializer stay, so a later LoadModule creates a fresh instance.
			It->Module.reset();
		}
	}
}

std::vector<std::string> FModuleManager::GetRegisteredModuleNames() const
{
	std::vector<std::string> Names;
	for (const FEntry& Entry : Entries)
	{
		Names.push_back(Entry.Name);
	}
	return Names;
}
