#include "Framework/VormekProcessTables.h"

#include "Core/Paths.h"

#include <gtest/gtest.h>

// Every test starts from the shipped project with no catalog read yet, whatever the tests before
// it in the same process pointed the project at, so the suite passes alike under ctest (a process
// per test) and as one process.
namespace
{
class FProcessTablesListener : public testing::EmptyTestEventListener
{
	void OnTestStart(const testing::TestInfo&) override
	{
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}
};

const bool bRegistered = []
{
	testing::UnitTest::GetInstance()->listeners().Append(new FProcessTablesListener);
	return true;
}();
} // namespace
