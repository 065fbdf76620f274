/*
 * Checks how the combat judgment JSON is read into a catalog and what happens when it is refused.
 * The helpers build a valid document as text, and With changes one part of it, so that each case
 * differs from a good document in a known way. A parse either replaces the whole catalog or leaves
 * it as it was. The last test goes through the process-wide catalog instead, which is read once,
 * so its project directory must be set before the first access.
 */
#include "Combat/VormekAccuracy.h"

#include "Core/Format.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The 16 job rows; "0:0" takes First, and Extra is appended as further members.
std::string Coefficients(const std::string& First = "[17,25,1000]", const std::string& Extra = "")
{
	// The first row is written apart from the loop, which skips it, so that a test can replace it
	// with arbitrary JSON.
	std::string Text = "\"0:0\":" + First;
	for (int32 Class1 = 0; Class1 <= 2; ++Class1)
	{
		// Classes 0 and 1 have four second classes and class 2 has eight, which makes 4 + 4 + 8 =
		// 16 rows.
		for (int32 Class2 = 0; Class2 <= (Class1 == 2 ? 7 : 3); ++Class2)
		{
			if (Class1 || Class2)
			{
				Text += Printf(",\"%d:%d\":[%d,%d,%d]", Class1, Class2, 10 + Class1, 20 + Class2, 100 * Class2);
			}
		}
	}
	// Extra goes in unchanged, so it must bring its own leading comma.
	return "{" + Text + Extra + "}";
}

// Rows of cells; cell b of row r is (r, 80 - b, 20 - r + b), except that First replaces cell 0 of row 0.
std::string Judgments(int32 Rows = 4, int32 Cells = 10, const std::string& First = "")
{
	std::string Text;
	for (int32 Row = 0; Row < Rows; ++Row)
	{
		Text += Row ? ",[" : "[";
		for (int32 Cell = 0; Cell < Cells; ++Cell)
		{
			Text += Cell ? "," : "";
			// The shares of a generated cell add up to 100, for example 2 + 75 + 23 for row 2 and
			// cell 5. First is put in as raw text and may break that rule.
			Text +=
				Row == 0 && Cell == 0 && !First.empty() ? First : Printf("[%d,%d,%d]", Row, 80 - Cell, 20 - Row + Cell);
		}
		Text += "]";
	}
	return "[" + Text + "]";
}

// A whole judgment document held as pieces of raw JSON. The defaults form a valid document, and
// since the members are text and not values, a case can also put in the wrong type or malformed
// numbers.
struct FDocument
{
	std::string Schema = "1";
	std::string CoefficientsText = Coefficients();
	std::string Monsters = R"({"2005":[107,92,0]})";
	std::string Equipment = R"({"4327":[5,-3]})";
	std::string JudgmentsText = Judgments();
	std::string Sets = R"([{"pieces":[4327,4328],"flat":[7,8]}])";

	std::string Text() const
	{
		return "{\"schema_version\":" + Schema + ",\"coefficients\":" + CoefficientsText + ",\"monsters\":" + Monsters +
			",\"equipment\":" + Equipment + ",\"judgments\":" + JudgmentsText + ",\"sets\":" + Sets + "}";
	}
};

// Applies one change to a fresh default document and returns its text, so changes never add up
// between cases.
template <typename ChangeType>
std::string With(ChangeType Change)
{
	FDocument Document;
	Change(Document);
	return Document.Text();
}

FVormekCombatJudgmentCatalog ParseOrFail(const std::string& Json)
{
	FVormekCombatJudgmentCatalog Catalog;
	// EXPECT is used because the ASSERT macros cannot return from a function with a result. After
	// a failure the test goes on with the catalog as the parser left it.
	EXPECT_TRUE(VormekAccuracy::ParseCombatJudgment(Catalog, Json)) << Json;
	return Catalog;
}
} // namespace

TEST(CombatJudgmentCatalog, AcceptsOnlyCompleteDocuments)
{
	using D = FDocument;
	// Some cases below edit this text by searching for exact spellings such as the schema member
	// with its comma. A change to the format in FDocument::Text must keep these matches, or the
	// cases would test an unchanged document.
	const std::string Valid = D().Text();
	struct FCase
	{
		std::string Json;
		bool bAccepted;
	};
	// Numbers may be written as 3.0 but not as 3.5, and a quoted number passes only for the
	// schema. Job rows need exactly the 16 known names and values from 0 to 100000. Monster
	// ratings fit 16 bits, and ids are plain positive int32 numbers without sign, space or leading
	// zero. Judgments are exactly 4 by 10, with no negative share and a sum of 100. Equipment and
	// sets may be empty; monsters may not.
	const FCase Cases[] = {
		{Valid, true},
		{"{\"schema_version\":1}", false},
		{"{", false},
		{"[]", false},
		{With([](D& Doc) { Doc.Schema = "2"; }), false},
		{With([](D& Doc) { Doc.Schema = "\"1\""; }), true},
		{With([](D& Doc) { Doc.Schema = "1.0"; }), true},
		{With([](D& Doc) { Doc.Schema = "true"; }), false},
		{With([](D& Doc) { Doc.Schema = "null"; }), false},
		{Str::Replace(Valid, "\"schema_version\":1,", ""), false},
		// Member names match without regard to case, and unknown members are ignored.
		{Str::Replace(Str::Replace(Valid, "schema_version", "Schema_Version"), "\"sets\"", "\"SETS\""), true},
		{Str::Replace(Valid, "{\"schema_version\"", "{\"notes\":[1,2],\"schema_version\""), true},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[17,25,1000]", ",\"3:0\":[1,1,1]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Str::Replace(Coefficients(), "\"2:7\"", "\"2:8\""); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[100001,0,0]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[0,0,-1]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[100000,0,0]"); }), true},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[1,2]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[1,2,3,4]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[3.0,2,1]"); }), true},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[3.5,2,1]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[\"3\",2,1]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[true,2,1]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("[1e999,2,1]"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = Coefficients("{}"); }), false},
		{With([](D& Doc) { Doc.CoefficientsText = "[]"; }), false},
		{With([](D& Doc) { Doc.Monsters = "{}"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"7":[-32768,32767,0]})"; }), true},
		{With([](D& Doc) { Doc.Monsters = R"({"7":[-32769,0,0]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"7":[0,32768,0]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"2147483647":[1,1,1]})"; }), true},
		{With([](D& Doc) { Doc.Monsters = R"({"2147483648":[1,1,1]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"0":[1,1,1]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"07":[1,1,1]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"+7":[1,1,1]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({" 7":[1,1,1]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"7.0":[1,1,1]})"; }), false},
		{With([](D& Doc) { Doc.Monsters = R"({"00000000007":[1,1,1]})"; }), false},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(4, 10, "[5,75,21]"); }), false},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(4, 10, "[5,75,20]"); }), true},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(4, 10, "[0,100,0]"); }), true},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(4, 10, "[101,-1,0]"); }), false},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(4, 10, "[50,50]"); }), false},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(4, 9); }), false},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(4, 11); }), false},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(3); }), false},
		{With([](D& Doc) { Doc.JudgmentsText = Judgments(5); }), false},
		{With([](D& Doc) { Doc.JudgmentsText = "{}"; }), false},
		{With([](D& Doc) { Doc.Equipment = "{}"; }), true},
		{With([](D& Doc) { Doc.Equipment = R"({"5":[-2147483648,2147483647]})"; }), true},
		{With([](D& Doc) { Doc.Equipment = R"({"5":[2147483648,0]})"; }), false},
		{With([](D& Doc) { Doc.Equipment = R"({"5":[1,2,3]})"; }), false},
		{With([](D& Doc) { Doc.Equipment = R"({"x":[1,2]})"; }), false},
		{With([](D& Doc) { Doc.Equipment = "[]"; }), false},
		{With([](D& Doc) { Doc.Sets = "[]"; }), true},
		{With([](D& Doc) { Doc.Sets = "{}"; }), false},
		{With([](D& Doc) { Doc.Sets = R"([{"pieces":[],"flat":[1,1]}])"; }), false},
		{With([](D& Doc) { Doc.Sets = R"([{"pieces":[4327]}])"; }), false},
		{With([](D& Doc) { Doc.Sets = R"([{"pieces":[0],"flat":[1,1]}])"; }), false},
		{With([](D& Doc) { Doc.Sets = R"([{"pieces":["4327"],"flat":[1,1]}])"; }), false},
		{With([](D& Doc) { Doc.Sets = R"([{"pieces":[4327],"flat":[1,1,1]}])"; }), false},
		{With([](D& Doc) { Doc.Sets = R"([[4327]])"; }), false},
	};
	const FVormekCombatJudgmentCatalog Loaded = ParseOrFail(Valid);
	for (const FCase& Case : Cases)
	{
		FVormekCombatJudgmentCatalog Catalog = Loaded;
		// Monster 1 is in none of the documents, so it serves as a marker: it must survive a
		// refusal and be gone after an accepted parse.
		Catalog.Monsters[1] = {1, 2, 3};
		const FVormekCombatJudgmentCatalog Before = Catalog;
		EXPECT_EQ(VormekAccuracy::ParseCombatJudgment(Catalog, Case.Json), Case.bAccepted) << Case.Json;
		if (!Case.bAccepted)
		{
			EXPECT_EQ(Catalog, Before) << "a refused document changed the catalog: " << Case.Json;
		}
		else
		{
			EXPECT_EQ(Catalog.Monsters.count(1), 0u) << "an accepted document must replace the whole catalog";
		}
	}
}

TEST(CombatJudgmentCatalog, ReadsEveryTable)
{
	// A repeated member name keeps its last value (also among the job rows, which stay 16).
	const std::string Json = With(
		[](FDocument& Doc)
		{
			// The text now holds 17 members but still 16 different names, so the count is taken
			// after repeats are merged.
			Doc.CoefficientsText = Coefficients("[1,1,1]", ",\"0:0\":[17,25,1000]");
			Doc.Monsters = R"({"2005":[1,1,1],"9":[-5,-6,-7],"2005":[107,92,0]})";
			Doc.Sets = R"([{"pieces":[4327,4328],"flat":[7,8]},{"pieces":[9],"flat":[-1,-2]}])";
		});
	const FVormekCombatJudgmentCatalog Catalog = ParseOrFail(Json);
	EXPECT_EQ(Catalog.Coefficients.size(), 16u);
	EXPECT_EQ(Catalog.Coefficients.at("0:0"), (FVormekCombatRatings{17, 25, 1000}));
	// Follows from the formula in the helper: 10 + 2, 20 + 7 and 100 * 7.
	EXPECT_EQ(Catalog.Coefficients.at("2:7"), (FVormekCombatRatings{12, 27, 700}));
	EXPECT_EQ(Catalog.Monsters.size(), 2u);
	EXPECT_EQ(Catalog.Monsters.at(2005), (FVormekCombatRatings{107, 92, 0}));
	EXPECT_EQ(Catalog.Monsters.at(9), (FVormekCombatRatings{-5, -6, -7}));
	EXPECT_EQ(Catalog.Equipment.at(4327), (FVormekRatingPair{5, -3}));
	ASSERT_EQ(Catalog.Sets.size(), 2u);
	EXPECT_EQ(Catalog.Sets[0], (FVormekJudgmentSet{{4327, 4328}, {7, 8}}));
	EXPECT_EQ(Catalog.Sets[1], (FVormekJudgmentSet{{9}, {-1, -2}}));

	FIntVector Shares(-1, -1, -1);
	EXPECT_TRUE(Catalog.GetJudgmentShares(2, 5, Shares));
	EXPECT_EQ(Shares, FIntVector(2, 75, 23));
	EXPECT_TRUE(Catalog.GetJudgmentShares(3, 9, Shares));
	EXPECT_EQ(Shares, FIntVector(3, 71, 26));
	// One step outside each edge of the 4 by 10 table. The shares from the last successful call
	// must still be there afterwards.
	for (const FIntPoint Outside : {FIntPoint(-1, 0), FIntPoint(4, 0), FIntPoint(0, -1), FIntPoint(0, 10)})
	{
		EXPECT_FALSE(Catalog.GetJudgmentShares(Outside.X, Outside.Y, Shares));
		EXPECT_EQ(Shares, FIntVector(3, 71, 26));
	}
	// The monster's row is the monster's; the coefficient rows scale by Nerve.
	FVormekCombatRatings Out;
	EXPECT_TRUE(Catalog.ResolveJobRatings(2, 7, 16, {}, {}, Out));
	// The square root of 16 is 4, so 12 and 27 become 48 and 108, while the dodge time of 700 is
	// not scaled.
	EXPECT_EQ(Out, (FVormekCombatRatings{48, 108, 700}));
	EXPECT_TRUE(Catalog.ResolveMonsterRatings(9, {}, Out));
	// The stored row is -5, -6, -7. Negative accuracy and evasion are raised to 1, and a negative
	// dodge time to 0.
	EXPECT_EQ(Out, (FVormekCombatRatings{1, 1, 0}));
}

// The process-wide catalog is read once; this test runs in a process of its own (one per test
// under ctest) against a project directory of its own, never the shipped content.
TEST(CombatJudgmentCatalog, BadFileLogsOnceAndNoBlowLands)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "JudgmentLoader";
	std::filesystem::create_directories(Project / "Content" / "Rules");
	// Valid JSON with the right schema but no tables, so the load fails on content and not on a
	// missing file.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(
		"{\"schema_version\":1}", (Project / "Content" / "Rules" / "CombatJudgment.json").string()));
	// Must come before the first access, because the catalog is not read again afterwards.
	FPaths::SetProjectDirOverride(Project.string());

	FScopedLogCapture Log;
	const FVormekCombatJudgmentCatalog& Catalog = VormekAccuracy::GetCombatJudgmentCatalog();
	// The second access must return the same object. It must also add no second error, which the
	// comparison of the log lines below confirms.
	EXPECT_EQ(&Catalog, &VormekAccuracy::GetCombatJudgmentCatalog());
	// The override can be dropped now, since the result of the failed load is already held.
	FPaths::SetProjectDirOverride("");

	EXPECT_EQ(Catalog, FVormekCombatJudgmentCatalog());
	// The separator is added by hand so that the path matches the text of the log message exactly.
	const std::string Path = FPaths::Combine(Project.string() + "/", "Content/Rules/CombatJudgment.json");
	const std::vector<std::pair<ELogVerbosity, std::string>> Expected = {
		{ELogVerbosity::Error, "Vormek accuracy: missing or invalid " + Path}};
	EXPECT_EQ(Log.Lines, Expected);

	FVormekJudgmentState State;
	FRandomStream Stream(1);
	const FVormekCombatRatings Strong{5000, 0, 0};
	// This overload takes no catalog and uses the process-wide one. Accuracy 5000 against evasion
	// 0 would reach the best band, yet the empty catalog has no shares, so the result is 2, a
	// miss. No bag is made and the seed does not move.
	EXPECT_EQ(RollJudgment(State, Strong, Strong, 1, true, 0.0, Stream, nullptr), 2);
	EXPECT_EQ(RollJudgment(State, Strong, Strong, 2, false, 0.0, Stream, nullptr), 2);
	EXPECT_TRUE(State.Bags.empty());
	EXPECT_EQ(Stream.GetCurrentSeed(), 1);
}
