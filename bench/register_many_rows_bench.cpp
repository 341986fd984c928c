// Work on many rows at once against the same work on one row. In a shown
// window on 100,000 shown rows: each command with every row selected (Select
// All), with one row selected, and with a shift range over half the rows,
// which a sort by another column scatters into many runs. Without a window:
// deleting 10,000 shown rows near the top of 1,000,000 and near the end.
// Delete, Cut and Void of rows in one run against the same count in many
// runs, Select All over them and a repaint with them, and a paste near the top against one at the end.
// Ctrl+Home where the cursor stands already, from one row, every row and many runs.
// PR_BENCH_SHOWN_ROWS sets another number of shown rows for the window.
#include "bench/benchmark_main.h"
#include "bench/generated_register.h"
#include "register/model/register_document.h"
#include "register/table/table_view.h"
#include "register/window/status_view.h"
#include "register/window/window_controller.h"
#include "shell/controls/selected_row_runs.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>

#include <memory>
#include <vector>

namespace {

enum Selected : int64_t { kOneRow = 0, kEveryRow = 1, kHalfTheRows = 2 };

int ShownRows() {
    const int rows = qEnvironmentVariableIntValue("PR_BENCH_SHOWN_ROWS");
    return rows > 0 ? rows : 100000;
}

void Redraw() {
    QApplication::processEvents();
}

// A shown window whose checking account holds the shown rows (a fifth of the
// generated rows go to savings).
PRWindowController* SharedWindow() {
    static PRWindowController* controller = [] {
        auto document = std::make_unique<PRDocument>();
        if (!document->loadNativeFile(bench_support::GeneratedRegisterFileOf(ShownRows() / 4 * 5))) {
            return static_cast<PRWindowController*>(nullptr);
        }
        PRWindowController* window = PRWindowController::create(std::move(document));
        window->window()->resize(1200, 800);
        window->prepareToShow();
        window->window()->show();
        Redraw();
        return window;
    }();
    return controller;
}

// The shared window in date order; null, and the benchmark skipped, when the
// register did not open.
PRWindowController* WindowByDate(benchmark::State& state) {
    PRWindowController* window = SharedWindow();
    if (!window) {
        state.SkipWithError("the register did not open");
        return nullptr;
    }
    window->sortDescriptorsDidChange(kColumnDate, true);
    return window;
}

// The window in date order with the selection the benchmark's argument names.
PRWindowController* WindowWithSelection(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return nullptr;
    }
    PRTableView* table = window->transactionTable();
    const int64_t count = window->displayedCount();
    switch (state.range(0)) {
        case kEveryRow:
            table->selectAll();
            break;
        case kHalfTheRows: {
            const QModelIndex first = table->model()->index(int(count / 4), 0);
            const QModelIndex last = table->model()->index(int(count * 3 / 4), kColumnCount - 1);
            table->selectionModel()->select(QItemSelection(first, last),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
        default:
            SelectAndCenter(table, count / 2);
            break;
    }
    Redraw();
    state.counters["selected"] = double(window->selectedRowCount());
    return window;
}

void SelectionArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("selected")->Arg(kOneRow)->Arg(kEveryRow)->Arg(kHalfTheRows);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A header click to Description and one back to Date, each with its redraw.
void BM_SortWithSelection(benchmark::State& state) {
    PRWindowController* window = WindowWithSelection(state);
    if (!window) {
        return;
    }
    int64_t flip = 0;
    for (auto _ : state) {
        window->sortDescriptorsDidChange(flip++ % 2 ? kColumnDate : kColumnDescription, true);
        Redraw();
    }
}
BENCHMARK(BM_SortWithSelection)->Apply(SelectionArguments);

// Cleared on the selected rows and its undo, which selects them again; only
// one of the two is timed.
void ClearedAndUndo(benchmark::State& state, bool timeTheUndo) {
    PRWindowController* window = WindowWithSelection(state);
    if (!window) {
        return;
    }
    for (auto _ : state) {
        if (timeTheUndo) {
            state.PauseTiming();
        }
        window->changeCleared();
        Redraw();
        if (timeTheUndo) {
            state.ResumeTiming();
        } else {
            state.PauseTiming();
        }
        window->undoEdit();
        Redraw();
        if (!timeTheUndo) {
            state.ResumeTiming();
        }
    }
}

void BM_ClearedWithSelection(benchmark::State& state) {
    ClearedAndUndo(state, false);
}
BENCHMARK(BM_ClearedWithSelection)->Apply(SelectionArguments);

void BM_UndoClearedWithSelection(benchmark::State& state) {
    ClearedAndUndo(state, true);
}
BENCHMARK(BM_UndoClearedWithSelection)->Apply(SelectionArguments);

// The floor of a change to every shown row that can be undone: a copy of
// each row's values, which the undo step keeps.
void BM_CopyValuesOfEveryRow(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return;
    }
    const PRTransactionList& rows = window->document()->displayTrans();
    for (auto _ : state) {
        std::vector<PRTransaction> values;
        values.reserve(size_t(rows.size()));
        for (const PRTransactionRef& row : rows) {
            values.push_back(*row);
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_CopyValuesOfEveryRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Delete of the selected rows and its undo, each with its redraw.
void BM_DeleteAndUndoWithSelection(benchmark::State& state) {
    PRWindowController* window = WindowWithSelection(state);
    if (!window) {
        return;
    }
    for (auto _ : state) {
        window->deleteSelection();
        Redraw();
        window->undoEdit();
        Redraw();
    }
}
BENCHMARK(BM_DeleteAndUndoWithSelection)->Apply(SelectionArguments);

// What each repaint asks of the selection: the status line's count, the
// column titles, the shown rows; after a sort by Description, where a shift
// range lies in many runs.
void BM_RepaintWithSelection(benchmark::State& state) {
    PRWindowController* window = WindowWithSelection(state);
    if (!window) {
        return;
    }
    window->sortDescriptorsDidChange(kColumnDescription, true);
    Redraw();
    state.counters["ranges"] = double(window->transactionTable()->selectionModel()->selection().size());
    for (auto _ : state) {
        window->statusView()->repaint();
        window->transactionTable()->horizontalHeader()->viewport()->repaint();
        window->transactionTable()->viewport()->repaint();
    }
}
BENCHMARK(BM_RepaintWithSelection)->Apply(SelectionArguments);

// Delete of 10,000 neighbouring rows near the top of the shown rows, or near
// their end, and its undo.
void BM_DeleteAndUndoOfARun(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return;
    }
    PRTableView* table = window->transactionTable();
    const int first = int(state.range(0) == 0 ? 1000 : window->displayedCount() - 11000);
    int64_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A selection holds its rows by persistent indexes, which the delete
        // ends: each round selects anew.
        const QItemSelection run(table->model()->index(first, 0),
                                 table->model()->index(first + 9999, kColumnCount - 1));
        table->selectionModel()->select(run, QItemSelectionModel::ClearAndSelect);
        Redraw();
        const int64_t before = window->displayedCount();
        state.ResumeTiming();
        window->deleteSelection();
        Redraw();
        deleted = before - window->displayedCount();
        window->undoEdit();
        Redraw();
    }
    state.counters["deleted"] = double(deleted);
}
BENCHMARK(BM_DeleteAndUndoOfARun)
    ->ArgName("at_end")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Delete, Cut and Void of 10,000 rows, in one run or in 10,000 (every other
// row from a quarter of the list on); the undo that follows is not timed.
enum class RowCommand : int64_t { kDelete, kCut, kVoid };
enum Runs : int64_t { kOneRun = 0, kManyRuns = 1 };
constexpr int kCommandRows = 10000;

void SelectForCommand(PRWindowController& window, Runs runs) {
    PRTableView* table = window.transactionTable();
    const int64_t first = window.displayedCount() / 4;
    KLRowRuns selected;
    if (runs == kOneRun) {
        selected.push_back({first, first + kCommandRows - 1});
    } else {
        for (int64_t row = first; row < first + 2 * kCommandRows; row += 2) {
            selected.push_back({row, row});
        }
    }
    table->selectionModel()->select(SelectionOfRowRuns(*table->model(), selected),
                                    QItemSelectionModel::ClearAndSelect);
    Redraw();
}

void BM_CommandOnRuns(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return;
    }
    const auto command = RowCommand(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        SelectForCommand(*window, Runs(state.range(1)));
        state.ResumeTiming();
        if (command == RowCommand::kDelete) {
            window->deleteSelection();
        } else if (command == RowCommand::kCut) {
            window->cut();
        } else {
            window->toggleVoid();
        }
        Redraw();
        state.PauseTiming();
        window->undoEdit();
        Redraw();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CommandOnRuns)
    ->ArgNames({"command", "many_runs"})
    ->ArgsProduct({{int64_t(RowCommand::kDelete), int64_t(RowCommand::kCut), int64_t(RowCommand::kVoid)},
                   {kOneRun, kManyRuns}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Select All over 10,000 selected rows in one run or in 10,000, each with
// its redraw: the old selection is replaced without comparing range by range.
void BM_SelectAllOverRuns(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SelectForCommand(*window, Runs(state.range(0)));
        state.ResumeTiming();
        window->performAction(QStringLiteral("selectAll"), nullptr);
        Redraw();
    }
}
BENCHMARK(BM_SelectAllOverRuns)
    ->ArgName("many_runs")
    ->Arg(kOneRun)
    ->Arg(kManyRuns)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Ctrl+Home, or Shift+Ctrl+Home, with the cursor on the first row already,
// and one row, every row (Select All) or 10,000 runs selected; each with its
// redraw. The selection of every row or of the runs gives way to one row, or
// to the range from the anchor, as from any other row.
enum JumpSelection : int64_t { kJumpFromOneRow = 0, kJumpFromEveryRow = 1, kJumpFromManyRuns = 2 };

void BM_EndKeyWhereTheCursorStands(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return;
    }
    PRTableView* table = window->transactionTable();
    const Qt::KeyboardModifiers modifiers =
        state.range(1) ? Qt::ShiftModifier | Qt::ControlModifier : Qt::ControlModifier;
    int64_t selectedAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SelectAndCenter(table, 0);
        if (state.range(0) == kJumpFromEveryRow) {
            table->selectAll();
        } else if (state.range(0) == kJumpFromManyRuns) {
            SelectForCommand(*window, kManyRuns);
        }
        Redraw();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Home, modifiers);
        QApplication::sendEvent(table, &press);
        Redraw();
        selectedAfter = window->selectedRowCount();
    }
    state.counters["selected_after"] = double(selectedAfter);
}
BENCHMARK(BM_EndKeyWhereTheCursorStands)
    ->ArgNames({"selected", "shift"})
    ->ArgsProduct({{kJumpFromOneRow, kJumpFromEveryRow, kJumpFromManyRuns}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A repaint of the shown rows, the status line and the column titles with
// 10,000 rows selected in one run or in 10,000.
void BM_RepaintOverRuns(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return;
    }
    SelectForCommand(*window, Runs(state.range(0)));
    for (auto _ : state) {
        window->statusView()->repaint();
        window->transactionTable()->horizontalHeader()->viewport()->repaint();
        window->transactionTable()->viewport()->repaint();
    }
}
BENCHMARK(BM_RepaintOverRuns)
    ->ArgName("many_runs")
    ->Arg(kOneRun)
    ->Arg(kManyRuns)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A paste of 10,000 copied rows after the second shown row, or after the
// last; the undo that follows is not timed.
void BM_PasteRows(benchmark::State& state) {
    PRWindowController* window = WindowByDate(state);
    if (!window) {
        return;
    }
    SelectForCommand(*window, kOneRun);
    window->copy();
    for (auto _ : state) {
        state.PauseTiming();
        SelectAndCenter(window->transactionTable(), state.range(0) == 0 ? 1 : window->displayedCount() - 1);
        Redraw();
        state.ResumeTiming();
        window->paste();
        Redraw();
        state.PauseTiming();
        window->undoEdit();
        Redraw();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteRows)->ArgName("at_end")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Deleting shown rows without a window

constexpr int kLongListRows = 1000000;
constexpr int kDeletedRows = 10000;

// A document whose shown list holds a million rows of checking.
PRDocument& LongDocument() {
    static PRDocument* document = [] {
        auto* d = new PRDocument;
        bench_support::FillRegister(*d, kLongListRows / 4 * 5);
        d->regenerateTransactions();
        return d;
    }();
    return *document;
}

// state.range(0): the first row deleted; 10,000 neighbouring rows go.
void BM_DeleteShownRows(benchmark::State& state) {
    PRDocument& document = LongDocument();
    const PRTransactionList shown = document.displayTrans();
    const PRTransactionList account = document.currentAccount().transactions();
    QList<int64_t> rows;
    for (int64_t row = state.range(0); row < state.range(0) + kDeletedRows; ++row) {
        rows.append(row);
    }
    for (auto _ : state) {
        state.PauseTiming();
        document.setDisplayTrans(shown);
        document.displayTrans().detach();
        document.currentAccount().setTransactions(account);
        document.currentAccount().transactions().detach();
        state.ResumeTiming();
        document.removeDisplayedRows(rows);
    }
    document.setDisplayTrans(shown);
    document.currentAccount().setTransactions(account);
    state.counters["rows_left"] = double(shown.size() - kDeletedRows);
}
BENCHMARK(BM_DeleteShownRows)
    ->ArgName("first")
    ->Arg(1000)
    ->Arg(kLongListRows - kDeletedRows - 1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks<QApplication>(argc, argv, bench_support::PrepareRegisterForMeasuring);
}
