// The editor's commands through a recording view over the real store, settings
// and files: what each command asks, shows and changes, and in which order.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/glossary-editor/editor_fixture.h"
#include "glossary-editor/glossary_editor.h"
#include "platform/message_box.h"
#include "settings/parameters.h"
#include "tests/support/store_faults.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"

namespace {

struct Shown {
    std::u16string text;
    std::u16string caption;
    UINT type;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << '"' << Utf16ToUtf8(shown.text) << "\" / \"" << Utf16ToUtf8(shown.caption) << "\" type " << shown.type;
}

using Submission = std::pair<std::u16string, std::u16string>;

struct DialogRun {
    int id;
    std::u16string shortForm;  // the fields as the dialog opened
    std::u16string expansion;
    std::vector<bool> submitted;  // what each OK gave
};

// Records what the editor shows and answers what it asks: message boxes take
// the queued answers (else their default), file dialogs the queued paths
// (nullopt: cancelled) and the open dialog the format and encoding set here,
// entry dialogs the queued submissions, tried in turn until one is accepted
// (none: cancelled).
class RecordingView final : public EditorView {
public:
    std::vector<Shown> messages;
    std::deque<int> answers;
    std::deque<std::optional<std::u16string>> files;
    GlossaryFormat openFormat = GlossaryFormat::ByName;  // what the open dialog's choices give
    TextEncoding openEncoding = TextEncoding::ByContent;
    std::vector<std::u16string> fileDialogStarts;
    std::deque<std::vector<Submission>> entryScripts;
    std::vector<DialogRun> dialogs;
    std::vector<StoredEntry> rows;
    int selected = -1;
    bool listShown = true;
    int progressSteps = 0;
    std::vector<std::string> events;  // wait cursor, progress dialog and list visibility, in order

    int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) override {
        messages.push_back({text, caption, type});
        if (answers.empty()) return DefaultMessageBoxAnswer(type);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool ChooseFileToOpen(const std::u16string& folder, OpenChoice& choice) override {
        choice.format = openFormat;
        choice.encoding = openEncoding;
        return Choose(folder, choice.path);
    }
    bool ChooseFileToSave(const std::u16string& proposed, std::u16string& path) override {
        return Choose(proposed, path);
    }
    void RunEntryDialog(const DialogTemplateRecord& dialog, const std::u16string& shortForm,
                        const std::u16string& expansion) override {
        dialogs.push_back({dialog.id, shortForm, expansion, {}});
        if (entryScripts.empty()) return;
        const std::vector<Submission> script = entryScripts.front();
        entryScripts.pop_front();
        for (const auto& [typedShort, typedExpansion] : script) {
            const bool accepted = SubmitEntry(typedShort, typedExpansion);
            dialogs.back().submitted.push_back(accepted);
            if (accepted) return;
        }
    }
    void SetWaitCursor(bool waiting) override { events.push_back(waiting ? "wait" : "unwait"); }
    void OpenProgress() override { events.push_back("progress"); }
    void StepProgress() override { ++progressSteps; }
    void CloseProgress() override { events.push_back("unprogress"); }
    int RowCount() override { return static_cast<int>(rows.size()); }
    int SelectedRow() override { return selected; }
    EntryId RowEntry(int row) override { return rows.at(row).id; }
    std::u16string RowText(int row, int column) override {
        return column == 0 ? rows.at(row).shortForm : rows.at(row).expansion;
    }
    void InsertRow(int row, EntryId id, const WCHAR* shortForm, const WCHAR* expansion) override {
        rows.insert(rows.begin() + row, {id, shortForm, expansion});
        if (selected >= row) ++selected;
    }
    void SetRowText(int row, int column, const WCHAR* text) override {
        (column == 0 ? rows.at(row).shortForm : rows.at(row).expansion) = text;
    }
    void RemoveRow(int row) override {
        rows.erase(rows.begin() + row);
        selected = -1;
    }
    void RemoveAllRows() override {
        rows.clear();
        selected = -1;
    }
    void SelectRow(int row) override { selected = row; }
    void ShowList(bool shown) override {
        listShown = shown;
        events.push_back(shown ? "show" : "hide");
    }
    void FocusList() override {}

private:
    bool Choose(const std::u16string& start, std::u16string& path) {
        fileDialogStarts.push_back(start);
        if (files.empty() || !files.front()) {
            if (!files.empty()) files.pop_front();
            return false;
        }
        path = *files.front();
        files.pop_front();
        return true;
    }
};

class EditorTest : public HostedTest {
protected:
    void SetUp() override {
        HostedTest::SetUp();
        ASSERT_TRUE(StartEditor(&view_, nullptr));
    }
    void TearDown() override {
        StopEditor();
        HostedTest::TearDown();
    }

    // Fills the store and the list, with nothing modified yet.
    std::vector<EntryId> Seed(const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
        std::vector<EntryId> ids = AddEntries(entries);
        ReloadEntryList();
        WriteGlossaryModified(0);
        view_.messages.clear();
        view_.events.clear();
        return ids;
    }
    void ExpectListMirrorsStore() { EXPECT_EQ(view_.rows, StoreEntries()); }
    std::u16string FileName() {
        WCHAR* stored = ReadGlossaryFileName();
        std::u16string name = stored ? stored : u"(none)";
        delete[] stored;
        return name;
    }
    std::u16string Untitled() { return Utf8ToUtf16(documents_) + u"/Tapora Glossaries/Untitled"; }

    RecordingView view_;
};

const Shown NoSelection(const char16_t* caption) { return {u"No shortcut is selected", caption, MB_OK}; }
const Shown SaveQuestion = {u"Save changes to current glossary?", u"Tapora Viewer", MB_YESNOCANCEL};

TEST_F(EditorTest, StartLowersThePanelAndTheListFillsInStoreOrderInTenStepsAtMost) {
    EXPECT_EQ(panelRequests_, std::vector<DWORD>{SIPF_OFF});
    const struct {
        const char* label;
        int entries;
        int steps;
    } cases[] = {
        {"an empty glossary takes no step", 0, 0},
        {"the first row takes no step", 1, 0},
        {"a short list steps at each row after the first", 5, 4},
        {"a longer list steps every few rows, ten times", 25, 10},
        {"a list past a hundred still steps ten times at most", 105, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        DeleteAllEntries();
        BeginBulkChanges();
        for (int i = c.entries; i > 0; --i) AddEntry(Utf8ToUtf16("e" + std::to_string(i)).c_str(), u"x");
        EndBulkChanges();
        view_.progressSteps = 0;
        view_.events.clear();
        ReloadEntryList();
        SCOPED_TRACE(c.entries);
        EXPECT_EQ(view_.progressSteps, c.steps);
        EXPECT_EQ(view_.events, (std::vector<std::string>{"progress", "hide", "show", "unprogress"}));
        EXPECT_EQ(view_.selected, c.entries ? 0 : -1);
        ExpectListMirrorsStore();
    }
}

TEST_F(EditorTest, AddStoresTheEntryAsSavedAndInsertsItsRowWhereTheStorePlacedIt) {
    StartHostWindow();
    Seed({{u"abc", u"x"}, {u"brb", u"be right back"}});
    view_.entryScripts.push_back({{u"BrA", u"first line\r\nsecond caf&#233;&#10;third"}});
    ASSERT_TRUE(RunEditorCommand(AddEntryCommand));

    ASSERT_EQ(view_.dialogs.size(), 1u);
    EXPECT_EQ(view_.dialogs[0].id, AddDialogId);
    EXPECT_EQ(view_.dialogs[0].shortForm, u"");
    EXPECT_EQ(view_.dialogs[0].expansion, u"");
    ASSERT_EQ(view_.rows.size(), 3u);
    EXPECT_EQ(view_.rows[1].shortForm, u"bra");
    EXPECT_EQ(view_.rows[1].expansion, u"first line\rsecond caf\u00E9\rthird")
        << "a line feed a reference gives is a line break, as typed ones are";
    EXPECT_EQ(view_.selected, 1);
    ExpectListMirrorsStore();
    EXPECT_EQ(ReadGlossaryModified(), 1u);
    EXPECT_EQ(panelRequests_, (std::vector<DWORD>{SIPF_OFF, SIPF_ON, SIPF_OFF}));
    RunEvents();
    EXPECT_EQ(keyboard_, (std::vector<KeyboardMessage>{{WordResetMessage, 0, 0}}));
}

TEST_F(EditorTest, TheKeyboardIsToldAfterEveryAddAndEditButNoOtherCommand) {
    StartHostWindow();
    Seed({{u"abc", u"x"}, {u"abc", u"y"}});
    RunEditorCommand(AddEntryCommand);  // cancelled
    view_.selected = -1;
    RunEditorCommand(EditEntryCommand);  // never opens
    EXPECT_EQ(view_.messages, std::vector<Shown>{NoSelection(u"Cannot edit")});
    EXPECT_EQ(view_.dialogs.size(), 1u);
    view_.selected = 0;
    RunEditorCommand(EditEntryCommand);  // cancelled
    RunEvents();
    EXPECT_EQ(keyboard_.size(), 3u);
    EXPECT_EQ(StoreEntries(), view_.rows) << "a cancelled dialog changes nothing";
    EXPECT_EQ(ReadGlossaryModified(), 0u);

    view_.answers = {IDYES, IDNO};
    view_.files = {std::nullopt};
    for (int command :
         {MoveDownCommand, DeleteEntryCommand, SaveGlossaryAsCommand, NewGlossaryCommand, OpenGlossaryCommand})
        RunEditorCommand(command);
    RunEvents();
    EXPECT_EQ(keyboard_.size(), 3u);
}

TEST_F(EditorTest, SaveChecksComeInOrderAndKeepTheDialogOpen) {
    Seed({});
    // The rows are one script, checked as a whole: each label says what its refusal shows.
    const struct {
        const char* label;
        const char16_t* shortForm;
        const char16_t* expansion;
        const char16_t* message;
    } refused[] = {
        {"the short form is checked before the expansion", u"", u"", u"Shortcut without short form"},
        {"an empty short form is refused", u"", u"text", u"Shortcut without short form"},
        {"a space is refused before a missing expansion is", u"a b", u"",
         u".,:;!?(){}[] and space characters are not allowed in a short form"},
        {"a line break in the short form is refused", u"a\rb", u"text",
         u".,:;!?(){}[] and space characters are not allowed in a short form"},
        {"a full stop in the short form is refused", u"end.", u"text",
         u".,:;!?(){}[] and space characters are not allowed in a short form"},
        {"a bracket in the short form is refused", u"x(y", u"text",
         u".,:;!?(){}[] and space characters are not allowed in a short form"},
        {"square brackets in the short form are refused", u"[x]", u"text",
         u".,:;!?(){}[] and space characters are not allowed in a short form"},
        {"an empty expansion is refused", u"ok", u"", u"Shortcut without long form"},
    };
    std::vector<Submission> script;
    std::vector<Shown> expected;
    for (const auto& r : refused) {
        script.push_back({r.shortForm, r.expansion});
        expected.push_back({r.message, u"Cannot save", MB_OK});
    }
    script.push_back({u"ok", u"fine"});
    view_.entryScripts.push_back(script);
    RunEditorCommand(AddEntryCommand);

    EXPECT_EQ(view_.messages, expected);
    std::vector<bool> submitted(std::size(refused), false);
    submitted.push_back(true);
    EXPECT_EQ(view_.dialogs.at(0).submitted, submitted);
    ASSERT_EQ(StoreEntries().size(), 1u);
    EXPECT_EQ(StoreEntries()[0].expansion, u"fine");
}

TEST_F(EditorTest, EditShowsLineBreaksAsTwoUnitsAndReplacesTheEntryByANewOne) {
    const std::vector<EntryId> ids = Seed({{u"sig", u"one\rtwo"}, {u"sig", u"other"}, {u"sih", u"x"}});
    view_.selected = 0;
    view_.entryScripts.push_back({{u"sig", u"one\r\ntwo&#8364;"}});
    RunEditorCommand(EditEntryCommand);

    ASSERT_EQ(view_.dialogs.size(), 1u);
    EXPECT_EQ(view_.dialogs[0].id, EditDialogId);
    EXPECT_EQ(view_.dialogs[0].shortForm, u"sig");
    EXPECT_EQ(view_.dialogs[0].expansion, u"one\r\ntwo");
    EXPECT_EQ(PositionOfEntry(ids[0]), -1) << "the edited entry is gone";
    ASSERT_EQ(view_.rows.size(), 3u);
    EXPECT_EQ(view_.rows[0].expansion, u"other");
    EXPECT_EQ(view_.rows[1].expansion, u"one\rtwo\u20AC") << "it moved behind its equal";
    EXPECT_NE(view_.rows[1].id, ids[0]);
    EXPECT_EQ(view_.selected, 1);
    ExpectListMirrorsStore();
    EXPECT_EQ(ReadGlossaryModified(), 1u);
}

TEST_F(EditorTest, DeleteAsksFirstAndSelectsNoOtherRow) {
    const std::vector<EntryId> ids = Seed({{u"a", u"1"}, {u"b", u"2"}});
    view_.selected = -1;
    RunEditorCommand(DeleteEntryCommand);
    EXPECT_EQ(view_.messages, std::vector<Shown>{NoSelection(u"Cannot delete")});

    const Shown confirm = {u"Are you sure you want to delete the selected shortcut", u"Confirm delete", MB_YESNO};
    view_.messages.clear();
    view_.selected = 0;
    view_.answers = {IDNO};
    RunEditorCommand(DeleteEntryCommand);
    EXPECT_EQ(view_.messages, std::vector<Shown>{confirm});
    EXPECT_EQ(StoreEntries().size(), 2u);
    EXPECT_EQ(ReadGlossaryModified(), 0u);

    view_.answers = {IDYES};
    RunEditorCommand(DeleteEntryCommand);
    EXPECT_EQ(PositionOfEntry(ids[0]), -1);
    EXPECT_EQ(view_.selected, -1);
    ExpectListMirrorsStore();
    EXPECT_EQ(ReadGlossaryModified(), 1u);
}

TEST_F(EditorTest, MovesAreRefusedBetweenDifferentShortFormsAndAtTheEnds) {
    Seed({{u"abc", u"1"}, {u"abd", u"2"}, {u"abd", u"3"}});
    const std::vector<StoredEntry> before = StoreEntries();
    const struct {
        const char* label;
        int command;
        int selected;
        Shown shown;
    } refused[] = {
        {"up needs a selection", MoveUpCommand, -1, NoSelection(u"Cannot move up")},
        {"down needs a selection", MoveDownCommand, -1, NoSelection(u"Cannot move down")},
        {"the first row cannot move up", MoveUpCommand, 0, {u"Already at top", u"Cannot move up", MB_OK}},
        {"the last row cannot move down", MoveDownCommand, 2, {u"Already at bottom", u"Cannot move down", MB_OK}},
        {"up past a different short form is refused", MoveUpCommand, 1,
         {u"abd before abc", u"Cannot move up", MB_OK}},
        {"down past a different short form is refused", MoveDownCommand, 0,
         {u"abc after abd", u"Cannot move down", MB_OK}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.label);
        view_.messages.clear();
        view_.selected = r.selected;
        RunEditorCommand(r.command);
        EXPECT_EQ(view_.messages, std::vector<Shown>{r.shown});
        EXPECT_EQ(view_.selected, r.selected);
        EXPECT_EQ(StoreEntries(), before);
    }
}

TEST_F(EditorTest, EqualShortFormsTradePlacesAndTheSelectionFollowsTheMovedExpansion) {
    const std::vector<EntryId> ids = Seed({{u"abd", u"2"}, {u"abd", u"3"}, {u"b", u"4"}});
    view_.selected = 1;
    RunEditorCommand(MoveUpCommand);
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(StoreEntries(),
              (std::vector<StoredEntry>{{ids[0], u"abd", u"3"}, {ids[1], u"abd", u"2"}, {ids[2], u"b", u"4"}}));
    ExpectListMirrorsStore();
    EXPECT_EQ(view_.selected, 0);

    RunEditorCommand(MoveDownCommand);
    EXPECT_EQ(StoreEntries()[1].expansion, u"3");
    ExpectListMirrorsStore();
    EXPECT_EQ(view_.selected, 1);
    EXPECT_EQ(ReadGlossaryModified(), 0u) << "moving is no change to save";
}

TEST_F(EditorTest, NewAsksWhileNothingSaysUnmodifiedAndEmptiesTheGlossary) {
    AddEntries({{u"a", u"1"}});
    ReloadEntryList();
    ASSERT_EQ(ReadGlossaryModified(), 1u) << "no setting stored yet";

    view_.answers = {IDCANCEL};
    RunEditorCommand(NewGlossaryCommand);
    EXPECT_EQ(view_.messages, std::vector<Shown>{SaveQuestion});
    EXPECT_EQ(view_.rows.size(), 1u);
    EXPECT_EQ(StoreEntries().size(), 1u);

    view_.events.clear();
    view_.answers = {IDNO};
    RunEditorCommand(NewGlossaryCommand);
    EXPECT_TRUE(StoreEntries().empty());
    EXPECT_TRUE(view_.rows.empty());
    EXPECT_EQ(view_.events, (std::vector<std::string>{"wait", "unwait"}));
    EXPECT_EQ(FileName(), Untitled());
    EXPECT_EQ(ReadGlossaryModified(), 0u);
    EXPECT_TRUE(view_.fileDialogStarts.empty());

    view_.messages.clear();
    RunEditorCommand(NewGlossaryCommand);
    EXPECT_TRUE(view_.messages.empty()) << "nothing to save";
}

TEST_F(EditorTest, SavingFirstWritesTheFileAndAFailedWriteStopsTheEmptying) {
    AddEntries({{u"addr", u"12 Main St\rSpringfield"}, {u"eur", u"5 \u20AC"}});
    ReloadEntryList();
    const std::u16string path = Utf8ToUtf16(documents_) + u"/mine.glo";
    view_.answers = {IDYES};
    view_.files = {path};
    RunEditorCommand(NewGlossaryCommand);
    EXPECT_EQ(view_.fileDialogStarts, std::vector<std::u16string>{Untitled()});
    EXPECT_TRUE(std::filesystem::is_directory(documents_ + "/Tapora Glossaries"));
    EXPECT_EQ(
        ReadFile("mine.glo"),
        "[Glossary TaporaGlossary]\n\n[Phrases]\n\naddr\t12 Main St\xB6Springfield\neur\t5 &#8364;\n\n[end]\n");
    EXPECT_TRUE(StoreEntries().empty());
    EXPECT_EQ(FileName(), Untitled());

    // The user asked to save; a file that cannot be written keeps the glossary.
    AddEntries({{u"brb", u"be right back"}});
    WriteGlossaryModified(1);
    view_.messages.clear();
    view_.answers = {IDYES};
    view_.files = {Utf8ToUtf16(documents_) + u"/missing/folder.glo"};
    RunEditorCommand(NewGlossaryCommand);
    EXPECT_EQ(view_.messages,
              (std::vector<Shown>{SaveQuestion,
                                  {u"The glossary cannot be written to this file", u"Cannot save", MB_OK}}));
    EXPECT_EQ(StoreEntries().size(), 1u);
    EXPECT_EQ(ReadGlossaryModified(), 1u);
    EXPECT_EQ(FileName(), Untitled());

    // Cancelling the file dialog is no failure: New goes on.
    view_.answers = {IDYES};
    view_.files = {std::nullopt};
    RunEditorCommand(NewGlossaryCommand);
    EXPECT_TRUE(StoreEntries().empty());
    EXPECT_EQ(ReadGlossaryModified(), 0u);
}

TEST_F(EditorTest, SaveAsProposesTheCurrentFileAndMarksTheGlossarySaved) {
    Seed({{u"brb", u"be right back"}});
    WriteGlossaryModified(1);
    WriteGlossaryFileName(PathOf("current.glo").c_str());
    view_.files = {std::nullopt, PathOf("copy.glo")};
    RunEditorCommand(SaveGlossaryAsCommand);
    EXPECT_EQ(ReadGlossaryModified(), 1u) << "cancelled";
    RunEditorCommand(SaveGlossaryAsCommand);
    EXPECT_EQ(view_.fileDialogStarts, std::vector<std::u16string>(2, PathOf("current.glo")));
    EXPECT_EQ(ReadFile("copy.glo"), "[Glossary TaporaGlossary]\n\n[Phrases]\n\nbrb\tbe right back\n\n[end]\n");
    EXPECT_EQ(FileName(), PathOf("copy.glo"));
    EXPECT_EQ(ReadGlossaryModified(), 0u);
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(EditorTest, OpenReplacesTheGlossaryAndAFileThatCannotBeReadChangesNothing) {
    Seed({{u"old", u"entry"}});
    WriteFile("other.glo", "[Glossary TaporaGlossary]\n\n[Phrases]\n\nZed\tlast\nabc\tfirst\xB6line\n\n[end]\n");
    view_.files = {std::nullopt, PathOf("other.glo")};
    RunEditorCommand(OpenGlossaryCommand);
    EXPECT_EQ(StoreEntries().size(), 1u) << "cancelled";
    RunEditorCommand(OpenGlossaryCommand);
    EXPECT_EQ(view_.fileDialogStarts,
              std::vector<std::u16string>(2, Utf8ToUtf16(documents_) + u"/Tapora Glossaries"));
    const std::vector<StoredEntry> entries = StoreEntries();
    ASSERT_EQ(entries.size(), 2u) << "the old entry is gone: opening never merges";
    EXPECT_EQ(entries[0].shortForm, u"abc");
    EXPECT_EQ(entries[0].expansion, u"first\rline");
    EXPECT_EQ(entries[1].shortForm, u"zed");
    ExpectListMirrorsStore();
    EXPECT_EQ(view_.selected, 0);
    EXPECT_EQ(FileName(), PathOf("other.glo"));
    EXPECT_EQ(ReadGlossaryModified(), 0u);

    WriteGlossaryModified(1);
    view_.answers = {IDNO};
    view_.files = {PathOf("absent.glo")};
    RunEditorCommand(OpenGlossaryCommand);
    EXPECT_EQ(view_.messages,
              (std::vector<Shown>{SaveQuestion, {u"The file cannot be read", u"Cannot open", MB_OK}}));
    EXPECT_EQ(StoreEntries(), entries);
    EXPECT_EQ(FileName(), PathOf("other.glo"));
    EXPECT_EQ(ReadGlossaryModified(), 1u);
}

// Under a failing statement step, at each step in turn, a command either
// changes the glossary as asked, or tells that it cannot be written and
// leaves the store and the list as they were.
TEST_F(EditorTest, ACommandTheStoreRefusesIsToldAndChangesNothing) {
    using Texts = std::vector<Submission>;
    const Texts old = {{u"brb", u"be right back"}, {u"sig", u"one"}, {u"sig", u"two"}};
    WriteFile("new.glo", "[Glossary TaporaGlossary]\n\n[Phrases]\n\nbtw\tby the way\n\n[end]\n");
    const struct {
        const char* label;
        int command;
        int selected;
        std::deque<int> answers;  // the delete's confirmation; No to saving first, should it be asked
        std::vector<Submission> typed;
        const char16_t* caption;
        Texts after;
    } cases[] = {
        {"delete", DeleteEntryCommand, 0, {IDYES}, {}, u"Cannot delete", {{u"sig", u"one"}, {u"sig", u"two"}}},
        {"move down", MoveDownCommand, 1, {}, {}, u"Cannot move down",
         {{u"brb", u"be right back"}, {u"sig", u"two"}, {u"sig", u"one"}}},
        {"new", NewGlossaryCommand, -1, {IDNO}, {}, u"Cannot empty", {}},
        {"open", OpenGlossaryCommand, -1, {IDNO}, {}, u"Cannot open", {{u"btw", u"by the way"}}},
        {"edit", EditEntryCommand, 1, {}, {{u"sig", u"uno"}}, u"Cannot save",
         {{u"brb", u"be right back"}, {u"sig", u"two"}, {u"sig", u"uno"}}},
        {"add", AddEntryCommand, -1, {}, {{u"abc", u"x"}}, u"Cannot save",
         {{u"abc", u"x"}, {u"brb", u"be right back"}, {u"sig", u"one"}, {u"sig", u"two"}}},
    };
    auto texts = [] {
        Texts stored;
        for (const StoredEntry& e : StoreEntries()) stored.push_back({e.shortForm, e.expansion});
        return stored;
    };
    for (const auto& c : cases) {
        std::vector<StoredEntry> rows;
        const Shown refusal = {u"The glossary cannot be written", c.caption, MB_OK};
        ASSERT_TRUE(ForEachStepFault(
            [&] {
                if (!DeleteGlossary()) return false;
                StopEditor();
                if (!StartEditor(&view_, nullptr)) return false;
                Seed(old);
                view_.selected = c.selected;
                view_.answers = c.answers;
                view_.files = {PathOf("new.glo")};
                view_.entryScripts = {c.typed};
                rows = view_.rows;
                return texts() == old;
            },
            [&] {
                RunEditorCommand(c.command);
                return std::find(view_.messages.begin(), view_.messages.end(), refusal) == view_.messages.end();
            },
            [&](const StoreFaultRun& run) {
                SCOPED_TRACE(std::string(c.label) + ", " + Describe(run));
                EXPECT_EQ(IntegrityOf("objectstore.sqlite3"), "ok");
                EXPECT_EQ(texts(), run.succeeded ? c.after : old);
                if (!run.succeeded) {
                    EXPECT_EQ(view_.rows, rows) << "the list shows the store as it still is";
                }
                EXPECT_FALSE(TransactionLeftOpen("objectstore.sqlite3"));
            }))
            << c.label;
    }
}

TEST_F(EditorTest, TheWindowTakesTheVisibleDesktopLessTheMenuBarAtTheScreenBottom) {
    const struct {
        const char* label;
        RECT desktop;
        Placement placement;
    } cases[] = {
        {"the panel is up: room below", {0, 26, 479, 453}, {0, 26, 480, 428}},
        {"26 pixels left below: the menu bar's", {0, 26, 479, 613}, {0, 26, 480, 562}},
        {"27 left: nothing taken", {0, 26, 479, 612}, {0, 26, 480, 587}},
        {"the panel is down: the menu bar takes the bottom", {0, 26, 479, 639}, {0, 26, 480, 588}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        desktop_ = c.desktop;
        const Placement placement = EditorPlacement();
        EXPECT_EQ(std::vector<int>({placement.x, placement.y, placement.width, placement.height}),
                  std::vector<int>({c.placement.x, c.placement.y, c.placement.width, c.placement.height}))
            << c.desktop.bottom;
    }
    SetSipInfoHandler(nullptr);  // no host: the handheld's screen
    const Placement alone = EditorPlacement();
    EXPECT_EQ(std::vector<int>({alone.x, alone.y, alone.width, alone.height}), std::vector<int>({0, 0, 480, 614}));

    int widths[2];
    EntryColumnWidths(480, 1, 16, widths);
    EXPECT_EQ(std::vector<int>(widths, widths + 2), std::vector<int>({115, 347}));
    EntryColumnWidths(10, 2, 16, widths);
    EXPECT_EQ(std::vector<int>(widths, widths + 2), std::vector<int>({0, 0}));
}

TEST(EditorTables, FontHeightsAndDefaultExtension) {
    EXPECT_EQ(EditorFontHeight(8, 96), -10);
    EXPECT_EQ(EditorFontHeight(12, 96), -16);
    EXPECT_EQ(EditorFontHeight(9, 120), -15);
    EXPECT_EQ(EditorFontHeight(8, 131), -14) << "integer division before the sign";

    const struct {
        const char* label;
        const char16_t* typed;
        const char16_t* completed;
    } names[] = {
        {"a name without an extension gets .glo", u"/home/me/Tapora Glossaries/Untitled",
         u"/home/me/Tapora Glossaries/Untitled.glo"},
        {"a dot in a folder's name is no extension", u"/home/me.d/list", u"/home/me.d/list.glo"},
        {"a name with an extension of its own keeps it", u"/home/me/list.txt", u"/home/me/list.txt"},
        {"a handheld path with backslashes gets .glo", u"\\My Documents\\list", u"\\My Documents\\list.glo"},
        {"a folder gets no extension", u"/home/me/", u"/home/me/"},
        {"an empty name stays empty", u"", u""},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.label);
        EXPECT_EQ(WithGlossaryExtension(n.typed), n.completed) << Utf16ToUtf8(n.typed);
    }
}

// Each key runs the command of a menu item or button, never one of its own.
TEST(EditorTables, EachKeyRunsTheCommandOfItsMenuItem) {
    const struct {
        const char* key;
        BYTE modifiers;
        WORD virtualKey;
        const char16_t* item;  // the "Edit" menu's item, or the OK button
    } keys[] = {
        {"Delete", 0, VK_DELETE, u"Delete entry"}, {"Insert", 0, VK_INSERT, u"Add entry"},
        {"Ctrl+N", FCONTROL, 'N', u"Add entry"},   {"Return", 0, VK_RETURN, u"Current entry"},
        {"Escape", 0, VK_ESCAPE, u"OK"},
    };
    ASSERT_EQ(std::size(keys), std::size(EditorKeys));
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const ACCEL* row = std::find_if(std::begin(EditorKeys), std::end(EditorKeys), [&](const ACCEL& a) {
            return a.key == k.virtualKey && a.fVirt == (FVIRTKEY | k.modifiers);
        });
        ASSERT_NE(row, std::end(EditorKeys));
        int command = std::u16string(k.item) == u"OK" ? CloseViewerCommand : 0;
        for (const MenuItemRecord& item : EditorMenuItems) {
            if (item.text && std::u16string(item.text) == k.item) command = item.command;
        }
        EXPECT_EQ(row->cmd, command);
    }
}

TEST_F(EditorTest, ASaveAsThatCannotBeWrittenSaysSoAndLeavesTheGlossaryUnsaved) {
    Seed({{u"brb", u"be right back"}});
    WriteGlossaryModified(1);
    WriteGlossaryFileName(PathOf("current.glo").c_str());
    view_.files = {std::u16string(u"/dev/full")};
    RunEditorCommand(SaveGlossaryAsCommand);
    EXPECT_EQ(view_.messages,
              (std::vector<Shown>{{u"The glossary cannot be written to this file", u"Cannot save", MB_OK}}));
    EXPECT_EQ(ReadGlossaryModified(), 1u);
    EXPECT_EQ(FileName(), PathOf("current.glo"));
}

// The file is read as its name says (any name but .csv, .yml and .yaml is a
// glossary file) in the encoding its bytes show, unless the open dialog's
// choices name a format or an encoding.
TEST_F(EditorTest, OpenReadsFilesByTheirNameOrAsChosen) {
    const struct {
        const char* label;
        const char* name;
        std::string bytes;
        GlossaryFormat format;
        TextEncoding encoding;
        std::vector<std::pair<std::u16string, std::u16string>> entries;  // empty: refused, the glossary kept
        const WCHAR* refusal = u"The file cannot be read";
    } cases[] = {
        {"a CSV file with a marked trigger and a quoted expansion over two lines", "snips.csv",
         "abbreviation,expansion\n;sig,\"Best,\nMe\"\n", GlossaryFormat::ByName, TextEncoding::ByContent,
         {{u"sig", u"Best,\rMe"}}},
        {"an espanso file", "base.yml", "matches:\n  - trigger: \":brb\"\n    replace: be right back\n",
         GlossaryFormat::ByName, TextEncoding::ByContent, {{u"brb", u"be right back"}}},
        {"glossary lines in UTF-8 without a header", "mine.glo", "caf\tcaf\xC3\xA9\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, {{u"caf", u"caf\u00E9"}}},
        {"a glossary file of another name, with spaces", "list.txt", "brb be right back\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, {{u"brb", u"be right back"}}},
        {"CSV chosen for a file named .glo", "list.glo", "brb,be right back\n", GlossaryFormat::Csv,
         TextEncoding::ByContent, {{u"brb", u"be right back"}}},
        {"windows-1252 that is valid UTF-8 too", "sig.glo", "sig\tJOS\xC9\xB6Madrid\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, {{u"sig", u"JOS\u00C9\rMadrid"}}},
        {"UTF-8 chosen for it", "sig.glo", "sig\tJOS\xC9\xB6Madrid\n", GlossaryFormat::ByName, TextEncoding::Utf8,
         {{u"sig", u"JOS\u0276Madrid"}}},
        {"the code page chosen for UTF-8", "caf.glo", "caf\tcaf\xC3\xA9\n", GlossaryFormat::ByName,
         TextEncoding::CodePage, {{u"caf", u"caf\u00C3\u00A9"}}},
        {"a UTF-16 file is refused and the glossary kept", "wide.glo", std::string("\xFF\xFE" "a\0\t\0b\0", 8),
         GlossaryFormat::ByName, TextEncoding::ByContent, {}},
        {"a CSV file of semicolons, an entry given twice", "snips.csv", "brb;be right back\nbrb;be right back\n",
         GlossaryFormat::ByName, TextEncoding::ByContent, {{u"brb", u"be right back"}}},
        {"a CSV file whose quote is never closed", "quote.csv", "a,b\n\"unclosed,x\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, {}},
        {"a match file whose matches key holds nothing", "empty.yml", "matches:\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, {}},
        {"a CSV file whose every record is skipped", "bad.csv", "a.b,x\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, {}, u"The file holds no shortcuts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);

        Seed({{u"old", u"entry"}});
        WriteFile(c.name, c.bytes);
        view_.files = {PathOf(c.name)};
        view_.openFormat = c.format;
        view_.openEncoding = c.encoding;
        RunEditorCommand(OpenGlossaryCommand);
        std::vector<std::pair<std::u16string, std::u16string>> stored;
        for (const StoredEntry& e : StoreEntries()) stored.push_back({e.shortForm, e.expansion});
        if (c.entries.empty()) {
            EXPECT_EQ(view_.messages, (std::vector<Shown>{{c.refusal, u"Cannot open", MB_OK}}));
            EXPECT_EQ(stored, (std::vector<std::pair<std::u16string, std::u16string>>{{u"old", u"entry"}}));
        } else {
            EXPECT_TRUE(view_.messages.empty());
            EXPECT_EQ(stored, c.entries);
            ExpectListMirrorsStore();
        }
        view_.messages.clear();
        DeleteAllEntries();
    }
}

}  // namespace
