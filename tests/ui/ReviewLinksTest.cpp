// The "Review links" dialog, driven as a user drives it from the window: the rows it
// shows mapped to the links it writes, the filter with "Select all" and "Select none",
// ticks that cannot be written, a page changed meanwhile, the ways out that write
// nothing, the table as a model of many rows, a browser as the judge of the preview, the
// keys, and the links between a site's pages reviewed with the rest.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "LinkOptionsDialog.h"
#include "LinkPreview.h"
#include "ReviewLinksDialog.h"
#include "ReviewLinksFilter.h"
#include "ReviewLinksModel.h"
#include "RunProgressDialog.h"
#include "ShellNamespaceModel.h"
#include "TShellTreeView.h"
#include "UiTestSupport.h"
#include "Unit1.h"
#include "engine/review/Suggestion.h"

using quillmere::Suggestion;
using quillmere::SuggestionReason;
using uitest::Child;
using uitest::Desktop;
using uitest::FolderEntries;
using uitest::OnDesktop;
using uitest::ReadFile;
using uitest::WriteFile;

namespace {

// Two pages with occurrences the run links and occurrences it skips: a second one of a
// keyword (its limit is one a page), one inside a link of the page, one in a heading.
const QByteArray kPageA =
    "<html><body>\r\n<p>Quillmere and quill. Quillmere again, quill too.</p>\r\n"
    "<p><a href=\"http://old.example/\">Quillmere</a> linked before, <em>quill</em> after</p>\r\n</body></html>\r\n";
const QByteArray kPageB =
    "<html><body>\r\n<h1>Quillmere</h1>\r\n<p>A quill for Quillmere, and Quillmere once more.</p>\r\n"
    "</body></html>\r\n";

void Select(TShellTreeView* tree, const QString& folder) {
  tree->setCurrentIndex(Child(tree, tree->Namespace()->RootIndex(), folder));
}

QString Text(const std::string& bytes) { return QString::fromStdString(bytes); }

// Turns on Clean (keyword line i to URL line i) and "Review links before writing" in
// "Link options", as a user does.
void ChooseReview() {
  QVERIFY(uitest::WithLinkOptions(Form1, [](LinkOptionsDialog* dialog) {
    dialog->CleanMode->click();
    dialog->PairUrls->click();
    dialog->ReviewLinks->click();
    dialog->OkButton->click();
  }));
}

// Clicks "Start Conversion" and hands the review dialog to `act`; every message box
// that comes up meanwhile or after (the end of the run) is answered with Enter and
// kept in `boxes`. False when no review dialog came up.
bool Review(const std::function<void(ReviewLinksDialog*)>& act, QList<uitest::SeenBox>* boxes = nullptr) {
  bool opened = false;
  std::optional<uitest::ModalAnswerer> answerer;
  {
    uitest::ModalHand hand([&](QWidget* modal) {
      auto* dialog = qobject_cast<ReviewLinksDialog*>(modal);
      if (!dialog) return;
      opened = true;
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      // For what the act brings up, and the run's end; the dialog is the act's.
      answerer.emplace(QMessageBox::NoButton, QStringList{dialog->objectName()});
      act(dialog);
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  }
  if (boxes && answerer) *boxes = answerer->Seen();
  return opened;
}

// The model's rows of `file` the run skipped for `reason` (kNone: the rows it links).
std::vector<int> RowsOf(const ReviewLinksModel* model, const std::string& file, SuggestionReason reason) {
  std::vector<int> rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->Row(row).file == file && model->Row(row).reason == reason) rows.push_back(row);
  }
  return rows;
}

// Selects the model's row `row` in the table and presses Space on it.
void Toggle(ReviewLinksDialog* dialog, int row) {
  const QModelIndex shown = dialog->Filter->mapFromSource(dialog->Model->index(row, ReviewLinksModel::kFile));
  QVERIFY(shown.isValid());
  dialog->Table->setFocus();
  dialog->Table->selectionModel()->setCurrentIndex(
      shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTest::keyClick(dialog->Table, Qt::Key_Space);
}

// Each row's decision, in model order.
std::vector<bool> Ticks(const ReviewLinksModel* model) {
  std::vector<bool> ticks;
  for (int row = 0; row < model->rowCount(); ++row) ticks.push_back(model->Row(row).link);
  return ticks;
}

// The button reads "Write N links" for the N rows ticked, wherever they are.
void CheckWriteButton(ReviewLinksDialog* dialog) {
  const std::vector<bool> ticks = Ticks(dialog->Model);
  const auto ticked = std::count(ticks.begin(), ticks.end(), true);
  QCOMPARE(dialog->Model->LinkCount(), static_cast<std::size_t>(ticked));
  QCOMPARE(dialog->WriteButton->text(),
           ticked == 1 ? QStringLiteral("&Write 1 link") : QStringLiteral("&Write %L1 links").arg(ticked));
}

// A link the run inserted, as the page holds it.
struct Link {
  QString url;
  QString text;
  bool operator==(const Link&) const = default;
};

// The rows of `file` ticked in `suggestions`, as links, in the page's order.
QList<Link> TickedLinks(const quillmere::LinkSuggestions& suggestions, const std::string& file) {
  std::vector<const Suggestion*> rows;
  for (const Suggestion& row : suggestions.rows) {
    if (row.file == file && row.link) rows.push_back(&row);
  }
  std::sort(rows.begin(), rows.end(), [](const Suggestion* a, const Suggestion* b) { return a->start < b->start; });
  QList<Link> links;
  for (const Suggestion* row : rows) links.append({Text(row->url), Text(row->found)});
  return links;
}

// The links of `batch` in `page`, in order, and the page with each of them unwrapped
// to its text.
std::pair<QList<Link>, QByteArray> Unwrap(const QByteArray& page, const std::string& batch) {
  const QRegularExpression marked(QStringLiteral("<a [^>]*data-quillmere=\"%1\">(.*?)</a>")
                                      .arg(QRegularExpression::escape(Text(batch))),
                                  QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
  const QString text = QString::fromUtf8(page);
  QList<Link> links;
  QString unwrapped;
  qsizetype at = 0;
  for (auto match = marked.globalMatch(text); match.hasNext();) {
    const QRegularExpressionMatch link = match.next();
    unwrapped += text.mid(at, link.capturedStart() - at) + link.captured(1);
    at = link.capturedEnd();
    links.append({href.match(link.captured(0)).captured(1), link.captured(1)});
  }
  unwrapped += text.mid(at);
  return {links, unwrapped.toUtf8()};
}

// The destination holds exactly the ticked rows as links, each where its row says, and
// every other byte as the source has it.
void CheckWritten(const quillmere::LinkSuggestions& reviewed) {
  QCOMPARE(FolderEntries(OnDesktop("out")), (QStringList{"a.html", "b.html"}));
  for (const auto& [file, source] : {std::pair{std::string("a.htm"), kPageA}, std::pair{std::string("b.htm"), kPageB}}) {
    const QString output = OnDesktop("out/" + Text(file)).replace(QStringLiteral(".htm"), QStringLiteral(".html"));
    const auto [links, unwrapped] = Unwrap(ReadFile(output), reviewed.batch);
    QCOMPARE(links, TickedLinks(reviewed, file));
    QCOMPARE(unwrapped, source);
  }
}

// Runs `script` in the page's application world (the page's own scripts are off) and
// returns its result.
QVariant RunScript(QWebEnginePage* page, const QString& script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 20000)) qWarning("the script did not answer");
  return result;
}

// Every <a> of the page the preview shows: its address, its mark, its text, and whether
// it lies inside another <a>.
struct PreviewLink {
  QString href;
  QString mark;
  QString text;
  bool nested = false;
};
QList<PreviewLink> PreviewLinks(LinkPreview* preview) {
  const QVariant answer = RunScript(preview->page(), QStringLiteral(
      "JSON.stringify(Array.from(document.querySelectorAll('a')).map(function (a) {"
      "  return [a.getAttribute('href'), a.getAttribute('data-quillmere'), a.textContent,"
      "          a.parentElement !== null && a.parentElement.closest('a') !== null];"
      "}))"));
  QList<PreviewLink> links;
  for (const QJsonValue link : QJsonDocument::fromJson(answer.toString().toUtf8()).array()) {
    const QJsonArray parts = link.toArray();
    links.append({parts[0].toString(), parts[1].toString(), parts[2].toString(), parts[3].toBool()});
  }
  return links;
}

}  // namespace

class ReviewLinksTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void writesTheTickedRows();
  void filterAndSelectButtons();
  void unwritableTicksAreNamed_data();
  void unwritableTicksAreNamed();
  void changedPageIsLeftAlone();
  void cancelWritesNothing_data();
  void cancelWritesNothing();
  void cancelWhileFinding();
  void manyRowsInAModel();
  void previewHoldsTheProposedLinks();
  void keyboard();
  void pagesLinkedToEachOther();
};

void ReviewLinksTest::init() {
  QDir(Desktop()).mkdir(QStringLiteral("site"));
  QDir(Desktop()).mkdir(QStringLiteral("out"));
  WriteFile(OnDesktop("site/a.htm"), kPageA);
  WriteFile(OnDesktop("site/b.htm"), kPageB);
  uitest::OpenWindow([](const QString& webHost) {
    Form1 = new TForm1(nullptr, webHost);
    Form1->Memo1->setPlainText(QStringLiteral("Quillmere\nquill"));
    Form1->Memo2->setPlainText(QStringLiteral("http://example.com/q\nhttp://example.com/w"));
    Select(Form1->ShellTreeView1, QStringLiteral("site"));
    Select(Form1->ShellTreeView2, QStringLiteral("out"));
    return Form1;
  });
  ChooseReview();
}

void ReviewLinksTest::cleanup() { uitest::CloseWindow(Form1); }

void ReviewLinksTest::writesTheTickedRows() {
  quillmere::LinkSuggestions reviewed;
  QList<uitest::SeenBox> boxes;
  QVERIFY(Review(
      [&](ReviewLinksDialog* dialog) {
        ReviewLinksModel* model = dialog->Model;
        // Every occurrence is a row; the rows the run skips are greyed and say why.
        QVERIFY(!RowsOf(model, "a.htm", SuggestionReason::kKeywordLimit).empty());
        QVERIFY(!RowsOf(model, "b.htm", SuggestionReason::kSkippedElement).empty());
        for (int row = 0; row < model->rowCount(); ++row) {
          const bool skipped = model->Row(row).reason != SuggestionReason::kNone;
          QCOMPARE(model->Row(row).link, !skipped);
          QCOMPARE(model->data(model->index(row, ReviewLinksModel::kReason)).toString().isEmpty(), !skipped);
          QCOMPARE(model->data(model->index(row, ReviewLinksModel::kContext), Qt::ForegroundRole).isValid(), skipped);
        }
        CheckWriteButton(dialog);
        // One link dropped, one skipped occurrence and one in a heading taken.
        Toggle(dialog, RowsOf(model, "b.htm", SuggestionReason::kNone).front());
        Toggle(dialog, RowsOf(model, "a.htm", SuggestionReason::kKeywordLimit).back());
        Toggle(dialog, RowsOf(model, "b.htm", SuggestionReason::kSkippedElement).front());
        CheckWriteButton(dialog);
        // The occurrence inside a link of the page has no box to tick: Space leaves it.
        const std::vector<int> inLink = RowsOf(model, "a.htm", SuggestionReason::kExistingLink);
        QCOMPARE(inLink.size(), std::size_t{1});
        QVERIFY(!(model->flags(model->index(inLink[0], ReviewLinksModel::kLink)) & Qt::ItemIsUserCheckable));
        Toggle(dialog, inLink[0]);
        QVERIFY(!model->Row(inLink[0]).link);
        reviewed = model->Suggestions();
        QTest::mouseClick(dialog->WriteButton, Qt::LeftButton);
      },
      &boxes));
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, QStringLiteral("Operation Accomplished!"));
  QVERIFY2(boxes[0].detailedText.startsWith(QStringLiteral("Files converted: 2 of 2\n")), qPrintable(boxes[0].detailedText));
  CheckWritten(reviewed);
}

void ReviewLinksTest::filterAndSelectButtons() {
  quillmere::LinkSuggestions reviewed;
  QVERIFY(Review([&](ReviewLinksDialog* dialog) {
    ReviewLinksModel* model = dialog->Model;
    const int rows = model->rowCount();
    // Acts on the rows that `pick` picks, by a click on `button`, after `typed` in the
    // filter; the other rows keep their ticks.
    const auto check = [&](const QString& typed, const std::function<bool(const Suggestion&)>& pick,
                           QPushButton* button) {
      dialog->FilterEdit->clear();
      QTest::keyClicks(dialog->FilterEdit, typed);
      std::vector<int> picked;
      for (int row = 0; row < rows; ++row) {
        if (pick(model->Row(row))) picked.push_back(row);
      }
      QVERIFY(!picked.empty() && picked.size() < static_cast<std::size_t>(rows));
      QTRY_COMPARE(dialog->Filter->rowCount(), static_cast<int>(picked.size()));
      std::vector<int> shown = dialog->Filter->ShownRows();
      std::sort(shown.begin(), shown.end());
      QCOMPARE(shown, picked);
      QCOMPARE(dialog->CountLabel->text(), QStringLiteral("%1 of %2 occurrences shown").arg(picked.size()).arg(rows));
      const std::vector<bool> before = Ticks(model);
      QTest::mouseClick(button, Qt::LeftButton);
      const bool link = button == dialog->SelectAllButton;
      const std::vector<bool> after = Ticks(model);
      for (int row = 0; row < rows; ++row) {
        const bool isPicked = std::binary_search(picked.begin(), picked.end(), row);
        const bool expected = isPicked && ReviewLinksModel::CanLink(model->Row(row)) ? link : before[row];
        QVERIFY2(after[row] == expected, qPrintable(QStringLiteral("row %1").arg(row)));
      }
      CheckWriteButton(dialog);
    };
    // By file name, by reason, and by keyword in another case.
    check(QStringLiteral("b.htm"), [](const Suggestion& row) { return row.file == "b.htm"; },
          dialog->SelectNoneButton);
    check(QStringLiteral("keyword limit"),
          [](const Suggestion& row) { return row.reason == SuggestionReason::kKeywordLimit; },
          dialog->SelectAllButton);
    // Typed and pressed at once: the buttons act on what the text says.
    dialog->FilterEdit->clear();
    QTest::keyClicks(dialog->FilterEdit, QStringLiteral("QUILL"));
    QTest::mouseClick(dialog->SelectNoneButton, Qt::LeftButton);
    for (int row = 0; row < rows; ++row) QVERIFY(!model->Row(row).link);
    check(QStringLiteral("a.HTM"), [](const Suggestion& row) { return row.file == "a.htm"; },
          dialog->SelectAllButton);
    // An empty filter shows every row again.
    dialog->FilterEdit->clear();
    QTRY_COMPARE(dialog->Filter->rowCount(), rows);
    QVERIFY(dialog->CountLabel->text().endsWith(QStringLiteral("occurrences in 2 files")));
    reviewed = model->Suggestions();
    QTest::mouseClick(dialog->WriteButton, Qt::LeftButton);
  }));
  CheckWritten(reviewed);
}

void ReviewLinksTest::unwritableTicksAreNamed_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QString>("message");  // the start of the error box's text
  QTest::newRow("overlapping ticks") << "overlap" << "The links ticked cannot all be written: \"Quillmere\" in a.htm, line 2";
  QTest::newRow("URL emptied") << "no URL" << "The link of \"quill\" in a.htm, line 2 has no URL.";
}

void ReviewLinksTest::unwritableTicksAreNamed() {
  QFETCH(QString, fault);
  QFETCH(QString, message);
  // "Quillmere again" takes its text before "Quillmere" can (the longest first), so the
  // shorter occurrence there is skipped as an overlap.
  Form1->Memo1->setPlainText(QStringLiteral("Quillmere again\nquill\nQuillmere"));
  Form1->Memo2->setPlainText(QStringLiteral("http://example.com/q\nhttp://example.com/w\nhttp://example.com/x"));
  QList<uitest::SeenBox> boxes;
  quillmere::LinkSuggestions reviewed;
  QVERIFY(Review(
      [&](ReviewLinksDialog* dialog) {
        ReviewLinksModel* model = dialog->Model;
        int faulty = -1;
        if (fault == QLatin1String("overlap")) {
          const std::vector<int> overlaps = RowsOf(model, "a.htm", SuggestionReason::kOverlap);
          QVERIFY(!overlaps.empty());
          faulty = overlaps.front();
          Toggle(dialog, faulty);
        } else {
          faulty = RowsOf(model, "a.htm", SuggestionReason::kNone).front();
          QCOMPARE(model->Row(faulty).found, std::string("quill"));
          // The URL retyped as empty in the table: F2, everything deleted, Enter.
          const QModelIndex url = dialog->Filter->mapFromSource(model->index(faulty, ReviewLinksModel::kUrl));
          dialog->Table->setFocus();
          dialog->Table->setCurrentIndex(url);
          QTest::keyClick(dialog->Table, Qt::Key_F2);
          QWidget* editor = QApplication::focusWidget();
          QVERIFY(qobject_cast<QLineEdit*>(editor));
          QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
          QTest::keyClick(editor, Qt::Key_Backspace);
          QTest::keyClick(editor, Qt::Key_Return);
          QTRY_COMPARE(model->Row(faulty).url, std::string());  // the table takes it a moment later
        }
        // Another row selected, so that the fault's row must be found again.
        dialog->Table->setCurrentIndex(dialog->Filter->index(dialog->Filter->rowCount() - 1, 0));
        QTest::mouseClick(dialog->WriteButton, Qt::LeftButton);
        // Said, and the dialog stays open on the row at fault, nothing written.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->Filter->mapToSource(dialog->Table->currentIndex()).row(), faulty);
        QCOMPARE(FolderEntries(OnDesktop("out")), QStringList{});
        // Unticked, the rest is written.
        Toggle(dialog, faulty);
        reviewed = model->Suggestions();
        QTest::mouseClick(dialog->WriteButton, Qt::LeftButton);
      },
      &boxes));
  QCOMPARE(boxes.size(), 2);
  QCOMPARE(boxes[0].icon, QMessageBox::Critical);
  QVERIFY2(boxes[0].text.startsWith(message), qPrintable(boxes[0].text));
  QCOMPARE(boxes[1].text, QStringLiteral("Operation Accomplished!"));
  CheckWritten(reviewed);
}

void ReviewLinksTest::changedPageIsLeftAlone() {
  // b.htm changes while the dialog is open: its rows no longer fit it.
  const QByteArray changed = "<html><body>\r\n<p>Quillmere, rewritten</p>\r\n</body></html>\r\n";
  QList<uitest::SeenBox> boxes;
  quillmere::LinkSuggestions reviewed;
  QVERIFY(Review(
      [&](ReviewLinksDialog* dialog) {
        WriteFile(OnDesktop("site/b.htm"), changed);
        reviewed = dialog->Model->Suggestions();
        QTest::mouseClick(dialog->WriteButton, Qt::LeftButton);
      },
      &boxes));
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, QStringLiteral("Operation Accomplished!\n\nChanged since the links were found, so left "
                                         "unconverted: b.htm."));
  QCOMPARE(FolderEntries(OnDesktop("out")), QStringList{"a.html"});
  const auto [links, unwrapped] = Unwrap(ReadFile(OnDesktop("out/a.html")), reviewed.batch);
  QCOMPARE(links, TickedLinks(reviewed, "a.htm"));
  QCOMPARE(unwrapped, kPageA);
}

void ReviewLinksTest::cancelWritesNothing_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel") << "Cancel";
  QTest::newRow("Escape") << "Escape";
  QTest::newRow("closed") << "close";
}

void ReviewLinksTest::cancelWritesNothing() {
  QFETCH(QString, how);
  QList<uitest::SeenBox> boxes;
  QVERIFY(Review(
      [&](ReviewLinksDialog* dialog) {
        QTest::mouseClick(dialog->SelectAllButton, Qt::LeftButton);
        if (how == QLatin1String("Cancel")) {
          QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
        } else if (how == QLatin1String("Escape")) {
          QTest::keyClick(dialog->Table, Qt::Key_Escape);
        } else {
          dialog->close();
        }
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
      },
      &boxes));
  QCOMPARE(boxes.size(), 0);
  QCOMPARE(FolderEntries(OnDesktop("out")), QStringList{});
}

void ReviewLinksTest::cancelWhileFinding() {
  // b.htm becomes a pipe, fed half a page and then held, so that finding the links
  // waits in the middle of it until the progress dialog's Cancel is pressed.
  const QString pipe = OnDesktop("site/b.htm");
  QVERIFY(QFile::remove(pipe));
  QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  std::atomic<bool> cancelled{false};
  const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t half = ::write(fd, kPageB.constData(), kPageB.size() / 2);
    for (int i = 0; i < 6000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(fd);
  });
  bool pressed = false;
  QTimer hand;
  hand.setInterval(20);
  QObject::connect(&hand, &QTimer::timeout, [&] {
    auto* dialog = Form1->findChild<RunProgressDialog*>();
    if (pressed || !dialog || !dialog->isVisible() || dialog->FileLabel->text() != QStringLiteral("b.htm")) return;
    pressed = true;
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
    cancelled = true;
  });
  hand.start();
  const QList<uitest::SeenBox> boxes = uitest::ClickStart(Form1);
  hand.stop();
  cancelled = true;
  writer.join();
  std::signal(SIGPIPE, oldPipeHandler);

  QVERIFY(pressed);
  // No review dialog (the answerer would have closed it and said nothing), one message.
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, QStringLiteral("Conversion cancelled while the links were found: no file written."));
  QCOMPARE(FolderEntries(OnDesktop("out")), QStringList{});
}

void ReviewLinksTest::manyRowsInAModel() {
  // A hundred thousand rows over a thousand pages, made up: the table must take them
  // as a model, not as a widget a row.
  quillmere::LinkSuggestions suggestions;
  suggestions.options.mode = quillmere::LinkingMode::kClean;
  suggestions.batch = "20261216T151000Z-s1";
  for (int i = 0; i < 100000; ++i) {
    Suggestion row;
    row.file = "page-" + std::to_string(i / 100) + ".htm";
    row.id = "q" + std::to_string(i);
    row.line = static_cast<std::uint64_t>(i % 100) + 1;
    row.column = 1;
    row.start = static_cast<std::uint64_t>(i % 100) * 20;
    row.end = row.start + 9;
    row.keyword = row.found = i % 3 == 0 ? "Quillmere" : "quill";
    row.url = "http://example.com/" + std::to_string(i % 7);
    row.context = "text around " + row.found;
    row.link = i % 5 != 0;
    row.reason = row.link ? SuggestionReason::kNone : SuggestionReason::kFileLimit;
    suggestions.rows.push_back(row);
  }
  quillmere::ConversionJob job;
  job.sourceFolder = Desktop().toStdString();
  job.destinationFolder = OnDesktop("out").toStdString();
  job.options = suggestions.options;
  ReviewLinksDialog dialog(suggestions, job, Form1);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));

  auto* proxy = qobject_cast<QSortFilterProxyModel*>(dialog.Table->model());
  QVERIFY(proxy);
  QVERIFY(qobject_cast<QAbstractTableModel*>(proxy->sourceModel()));
  QCOMPARE(proxy->rowCount(), 100000);
  QVERIFY(dialog.findChildren<QCheckBox*>().isEmpty());
  dialog.Table->scrollToBottom();
  QVERIFY(!dialog.Table->indexWidget(proxy->index(99999, ReviewLinksModel::kLink)));
  QCOMPARE(dialog.WriteButton->text(), QStringLiteral("&Write %L1 links").arg(80000));

  // The filter and the buttons work on them as on a few.
  QTest::keyClicks(dialog.FilterEdit, QStringLiteral("page-99"));
  QTRY_COMPARE(proxy->rowCount(), 1100);  // page-99.htm and page-990.htm to page-999.htm
  QTest::mouseClick(dialog.SelectNoneButton, Qt::LeftButton);
  QCOMPARE(dialog.WriteButton->text(), QStringLiteral("&Write %L1 links").arg(80000 - 880));
  dialog.reject();
}

void ReviewLinksTest::previewHoldsTheProposedLinks() {
  // a.htm shows a picture of the source folder, and one from a web server, which the
  // preview must not ask.
  uitest::LoopbackWebServer server("not to be asked");
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  QVERIFY(picture.save(OnDesktop("site/local.png"), "PNG"));
  QByteArray page = kPageA;
  page.replace("</body>", "<img src=\"local.png\"><img src=\"http://" + server.Host().toUtf8() + "/remote.png\"></body>");
  WriteFile(OnDesktop("site/a.htm"), page);

  QVERIFY(Review([&](ReviewLinksDialog* dialog) {
    ReviewLinksModel* model = dialog->Model;
    const quillmere::LinkSuggestions& suggestions = model->Suggestions();
    QSignalSpy shown(dialog->Preview, &LinkPreview::Shown);
    // What the browser holds for `file`: the run's links exactly, each an <a> with its
    // row's address and text, none inside another, and the page's own link as it was;
    // all of them highlighted (`highlighted` when known).
    const auto judge = [&](const std::string& file, std::optional<int> highlighted) {
      const QList<PreviewLink> links = PreviewLinks(dialog->Preview);
      QList<Link> marked;
      for (const PreviewLink& link : links) {
        QVERIFY2(!link.nested, qPrintable(link.href));
        if (link.mark == Text(suggestions.batch)) {
          marked.append({link.href, link.text});
        } else {
          QCOMPARE(link.href, QStringLiteral("http://old.example/"));
        }
      }
      QVERIFY(!marked.isEmpty());
      QCOMPARE(marked, TickedLinks(suggestions, file));
      if (highlighted) QCOMPARE(*highlighted, marked.size());
      QCOMPARE(links.size() - marked.size(), file == "a.htm" ? 1 : 0);
    };
    // The page shown next after a change: `file`.
    const auto judgeNext = [&](const std::string& file) {
      QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toString() == Text(file), 20000);
      judge(file, shown.last().at(1).toInt());
    };
    // The first row is current from the start: a.htm, shown perhaps before the spy was
    // there.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->Preview->ShownName(), QStringLiteral("a.htm"), 20000);
    judge("a.htm", std::nullopt);
    // The picture of the source folder is there; the web server was never asked.
    QCOMPARE(RunScript(dialog->Preview->page(), QStringLiteral("document.images[0].naturalWidth")).toInt(), 4);
    QCOMPARE(RunScript(dialog->Preview->page(), QStringLiteral("document.images[1].naturalWidth")).toInt(), 0);
    QCOMPARE(server.Paths(), QStringList{});
    // A skipped occurrence ticked, and a link dropped: the page follows.
    shown.clear();
    Toggle(dialog, RowsOf(model, "a.htm", SuggestionReason::kKeywordLimit).front());
    judgeNext("a.htm");
    shown.clear();
    Toggle(dialog, RowsOf(model, "a.htm", SuggestionReason::kNone).front());
    judgeNext("a.htm");
    // Another file's row shows that page; its heading's occurrence ticked as well.
    shown.clear();
    Toggle(dialog, RowsOf(model, "b.htm", SuggestionReason::kSkippedElement).front());
    judgeNext("b.htm");
    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
  }));
  QCOMPARE(FolderEntries(OnDesktop("out")), QStringList{});
}

void ReviewLinksTest::keyboard() {
  QVERIFY(Review([&](ReviewLinksDialog* dialog) {
    // Every button but Cancel (Escape) and every caption of a control has a mnemonic of
    // its own.
    QList<QWidget*> controls = dialog->findChildren<QWidget*>();
    controls.removeAll(dialog->CancelButton);
    const QString clash = uitest::MnemonicClash(controls);
    QVERIFY2(clash.isEmpty(), qPrintable(clash));
    // Enter in the filter writes nothing.
    QTest::keyClick(dialog->FilterEdit, Qt::Key_Return);
    QVERIFY(dialog->isVisible());

    // Tab goes from the filter down the dialog and back to the filter.
    const QList<QWidget*> order = {dialog->FilterEdit, dialog->SelectAllButton, dialog->SelectNoneButton,
                                   dialog->Table,      dialog->Preview,         dialog->WriteButton,
                                   dialog->CancelButton, dialog->FilterEdit};
    dialog->FilterEdit->setFocus();
    QTRY_VERIFY(dialog->FilterEdit->hasFocus());
    for (qsizetype i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_VERIFY2(QApplication::focusWidget() && (QApplication::focusWidget() == order[i] ||
                                                  order[i]->isAncestorOf(QApplication::focusWidget())),
                   qPrintable(order[i]->objectName()));
    }
    // Alt+L goes to the table, Alt+N unticks what the filter shows (everything).
    QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
    QVERIFY(dialog->Table->hasFocus());
    QTest::keyClick(dialog, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(dialog->Model->LinkCount(), std::size_t{0});  // a mnemonic's click takes a moment
    QTest::keyClick(dialog, Qt::Key_Escape);
  }));
}

void ReviewLinksTest::pagesLinkedToEachOther() {
  // Two more pages, one named by its title, which the other mentions.
  WriteFile(OnDesktop("site/c.htm"), "<html><head><title>Crop Rotation</title></head><body><p>Beds.</p></body></html>");
  const QByteArray pageD = "<html><body><p>Read Crop Rotation first.</p></body></html>";
  WriteFile(OnDesktop("site/d.htm"), pageD);
  // The window lists a folder's files when it is chosen.
  Select(Form1->ShellTreeView1, QStringLiteral("out"));
  Select(Form1->ShellTreeView1, QStringLiteral("site"));
  QVERIFY(uitest::WithLinkOptions(Form1, [](LinkOptionsDialog* dialog) {
    dialog->LinkPages->click();
    dialog->OkButton->click();
  }));
  QList<uitest::SeenBox> boxes;
  quillmere::LinkSuggestions reviewed;
  QVERIFY(Review(
      [&](ReviewLinksDialog* dialog) {
        ReviewLinksModel* model = dialog->Model;
        // The page's name is a row of its own, to the page's address, beside the keywords'.
        const std::vector<int> rows = RowsOf(model, "d.htm", SuggestionReason::kNone);
        QCOMPARE(rows.size(), std::size_t{1});
        QCOMPARE(Text(model->Row(rows[0]).keyword), QStringLiteral("Crop Rotation"));
        QCOMPARE(Text(model->Row(rows[0]).url), QStringLiteral("c.html"));
        QVERIFY(!RowsOf(model, "a.htm", SuggestionReason::kNone).empty());
        reviewed = model->Suggestions();
        QTest::mouseClick(dialog->WriteButton, Qt::LeftButton);
      },
      &boxes));
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes[0].text, QStringLiteral("Operation Accomplished!"));
  const auto [links, unwrapped] = Unwrap(ReadFile(OnDesktop("out/d.html")), reviewed.batch);
  QCOMPARE(links, TickedLinks(reviewed, "d.htm"));
  QCOMPARE(unwrapped, pageD);
  QVERIFY(ReadFile(OnDesktop("out/d.html")).contains("<a href=\"c.html\""));
}

int main(int argc, char** argv) { return uitest::RunWindowTests<ReviewLinksTest>(argc, argv); }

#include "ReviewLinksTest.moc"
