/*
 * Shows the suggestions as a filtered table with a live preview of the selected row's page, and
 * refuses to end accepted while a ticked row cannot be written. Ticks and typed URLs go through
 * the model straight into the caller's suggestions, so nothing is copied back at the end, and
 * cancelling does not undo them. Row numbers come in two kinds, the filter's (what the table
 * shows) and the model's (an index into the suggestions); everything but the table works with the
 * model's, so indexes are mapped at that border. The preview and the final check both read the
 * source page from disk and hand the engine a copy of that one file's suggestions.
 */
#include "ReviewLinksDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "FormControls.h"
#include "LinkPreview.h"
#include "MessageBoxes.h"
#include "ReviewLinksFilter.h"
#include "ReviewLinksModel.h"
#include "engine/EInOutError.h"
#include "engine/review/ReviewRun.h"
#include "engine/base/FilePath.h"

namespace {

using quillmere::Suggestion;
using quillmere::SuggestionReason;

// Bytes that are not valid UTF-8 become replacement characters here, so the result may not name
// the file any more; ReadPage builds its path from the original bytes instead.
QString FromBytes(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// A name in a caption with a mnemonic: an "&" of the name is no mnemonic.
QString Literal(const QString& text) {
  // A copy, as replace() works in place. "Q&A.html" becomes "Q&&A.html", which the caption shows
  // as "Q&A.html" again.
  QString escaped = text;
  return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The "&" letter of the text moves the focus to `buddy`; a QLabel offers that for plain text only,
// so the text format matters for more than names with "<" in them.
QLabel* NewCaption(QWidget* parent, const char* name, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Both references are kept, not copied, so the caller's objects must outlive the dialog. The
// parent is not handed to QDialog here but set at the very end. An empty batch id is replaced
// because the preview recognises its links by that mark.
ReviewLinksDialog::ReviewLinksDialog(quillmere::LinkSuggestions& suggestions, const quillmere::ConversionJob& job,
                                     QWidget* parent)
    : suggestions_(suggestions), job_(job), batch_(suggestions.batch.empty() ? "preview" : suggestions.batch) {
  setObjectName(QStringLiteral("ReviewLinksDialog"));
  setWindowTitle(QStringLiteral("Review links"));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Set before the controls are made: the table inherits it, and its row height is measured from
  // it further down.
  setFont(WindowFont());

  // Indexes the rows by file once, so that a preview or a check need not search the whole table.
  // The indexes stay right only while no row is added, removed or moved in the suggestions, and
  // the dialog and its model change nothing but ticks and URLs.
  for (std::size_t i = 0; i < suggestions_.rows.size(); ++i) {
    fileRows_[suggestions_.rows[i].file].push_back(static_cast<int>(i));
  }
  for (auto& [file, rows] : fileRows_) {
    // Page order, which counting the links before the selected one relies on. Rows 0 and 1 of a
    // file, starting at 40 and 10, are stored as 1, 0; rows with the same start keep the table's
    // order.
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
      return suggestions_.rows[static_cast<std::size_t>(a)].start < suggestions_.rows[static_cast<std::size_t>(b)].start;
    });
  }

  Model = new ReviewLinksModel(suggestions_, this);
  Filter = new ReviewLinksFilter(Model, this);

  // Made in Tab order.
  FilterEdit = new QLineEdit(this);
  FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
  FilterEdit->setClearButtonEnabled(true);
  FilterEdit->setPlaceholderText(QStringLiteral("File, keyword, URL, text or reason"));
  QLabel* filterLabel = NewCaption(this, "FilterLabel", QStringLiteral("&Filter:"), FilterEdit);
  SelectAllButton = NewButton(this, "SelectAllButton", {}, QStringLiteral("Select &all"));
  SelectAllButton->setToolTip(QStringLiteral("Ticks every row the filter shows"));
  SelectNoneButton = NewButton(this, "SelectNoneButton", {}, QStringLiteral("Select &none"));
  SelectNoneButton->setToolTip(QStringLiteral("Unticks every row the filter shows"));

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("ReviewSplitter"));
  splitter->setChildrenCollapsible(false);
  auto* tablePane = new QWidget(splitter);
  Table = new QTableView(tablePane);
  Table->setObjectName(QStringLiteral("Table"));
  QLabel* tableLabel = NewCaption(tablePane, "TableLabel", QStringLiteral("&Links found:"), Table);
  Table->setModel(Filter);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  Table->setWordWrap(false);
  Table->setTextElideMode(Qt::ElideRight);
  Table->setAlternatingRowColors(true);
  // Tab leaves the table for the next control instead of stepping through its cells, which with
  // many rows would make the buttons below unreachable by Tab in practice.
  Table->setTabKeyNavigation(false);
  // Row heights are never measured: with hundreds of thousands of rows that alone
  // would take seconds.
  Table->verticalHeader()->hide();
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
  QHeaderView* header = Table->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  for (auto [column, width] : {std::pair{ReviewLinksModel::kLink, 44}, {ReviewLinksModel::kFile, 150},
                               {ReviewLinksModel::kLine, 50}, {ReviewLinksModel::kKeyword, 130},
                               {ReviewLinksModel::kUrl, 200}, {ReviewLinksModel::kContext, 300},
                               {ReviewLinksModel::kReason, 130}}) {
    header->resizeSection(column, width);
  }
  // The context takes whatever width the other columns leave, as the dialog grows or a column is
  // dragged.
  header->setSectionResizeMode(ReviewLinksModel::kContext, QHeaderView::Stretch);
  // The rows come in the run's order (file by file, top to bottom) until a header is
  // clicked.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  // Turning sorting on sorts at once by the header's indicator, so the indicator has to be at -1
  // (no column) before this line; otherwise the run's order would be lost from the start.
  Table->setSortingEnabled(true);
  Table->installEventFilter(this);
  auto* tableLayout = new QVBoxLayout(tablePane);
  tableLayout->setContentsMargins(0, 0, 0, 0);
  tableLayout->addWidget(tableLabel);
  tableLayout->addWidget(Table, 1);

  auto* previewPane = new QWidget(splitter);
  Preview = new LinkPreview(previewPane);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setFocusPolicy(Qt::StrongFocus);
  previewLabel_ = NewCaption(previewPane, "PreviewLabel", QStringLiteral("&Preview"), Preview);
  // A long page name is cut at the dialog's edge rather than widening it.
  previewLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* previewLayout = new QVBoxLayout(previewPane);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  previewLayout->addWidget(previewLabel_);
  previewLayout->addWidget(Preview, 1);
  // The table takes three fifths of the height, the page two, as the dialog grows too.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setSizes({300, 200});

  CountLabel = new QLabel(this);
  CountLabel->setObjectName(QStringLiteral("CountLabel"));
  CountLabel->setTextFormat(Qt::PlainText);
  // Its text holds the number of links and is filled in by UpdateCounts.
  WriteButton = NewButton(this, "WriteButton", {}, QString());
  CancelButton = NewButton(this, "CancelButton", {}, QStringLiteral("Cancel"));

  auto* top = new QHBoxLayout;
  top->addWidget(filterLabel);
  top->addWidget(FilterEdit, 1);
  top->addWidget(SelectAllButton);
  top->addWidget(SelectNoneButton);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CountLabel, 1);
  bottom->addWidget(WriteButton);
  bottom->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(splitter, 1);
  layout->addLayout(bottom);

  QWidget* tabOrder[] = {FilterEdit, SelectAllButton, SelectNoneButton, Table, Preview, WriteButton, CancelButton};
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  // Each key typed starts the wait again, so the rows are filtered once per pause: "abc" typed
  // with 50 ms between keys is filtered once, 150 ms after the "c".
  filterTimer_ = new QTimer(this);
  filterTimer_->setSingleShot(true);
  filterTimer_->setInterval(kFilterDelayMs);
  // The same for the preview: with an arrow key held down, only the page of the row it comes to
  // rest on is read and rendered.
  previewTimer_ = new QTimer(this);
  previewTimer_->setSingleShot(true);
  previewTimer_->setInterval(100);

  connect(FilterEdit, &QLineEdit::textChanged, filterTimer_, qOverload<>(&QTimer::start));
  connect(filterTimer_, &QTimer::timeout, this, &ReviewLinksDialog::ApplyFilter);
  connect(SelectAllButton, &QPushButton::clicked, this, [this] { SetLinksShown(true); });
  connect(SelectNoneButton, &QPushButton::clicked, this, [this] { SetLinksShown(false); });
  // Goes to the override below, so the button cannot end the dialog without the check.
  connect(WriteButton, &QPushButton::clicked, this, &ReviewLinksDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(Model, &ReviewLinksModel::LinkCountChanged, this, &ReviewLinksDialog::UpdateCounts);
  // The page is shown anew when the row moves to another, and when what would be
  // written there changes.
  connect(Table->selectionModel(), &QItemSelectionModel::currentRowChanged, previewTimer_,
          qOverload<>(&QTimer::start));
  connect(Model, &QAbstractItemModel::dataChanged, previewTimer_, qOverload<>(&QTimer::start));
  connect(previewTimer_, &QTimer::timeout, this, &ReviewLinksDialog::UpdatePreview);
  // However the filter reports a change in its rows, the number shown follows. Several of these
  // may fire for one change, which costs little, as UpdateCounts only reads counts and sets texts.
  connect(Filter, &QAbstractItemModel::modelReset, this, &ReviewLinksDialog::UpdateCounts);
  connect(Filter, &QAbstractItemModel::layoutChanged, this, &ReviewLinksDialog::UpdateCounts);
  connect(Filter, &QAbstractItemModel::rowsInserted, this, &ReviewLinksDialog::UpdateCounts);
  connect(Filter, &QAbstractItemModel::rowsRemoved, this, &ReviewLinksDialog::UpdateCounts);
  UpdateCounts();

  // Never larger than the screen has room for: with 1280 by 672 available the dialog opens at 1000
  // by 672.
  QSize size(1000, 700);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableSize());
  resize(size);
  setMinimumSize(640, 420);
  // Comes after the connections above, so making the first row current also starts the timer that
  // brings up its page.
  if (Filter->rowCount() > 0) Table->setCurrentIndex(Filter->index(0, ReviewLinksModel::kLink));
  Table->setFocus();

  // Joined to the window (and its style sheet) only now, as "Link options" is.
  setParent(parent, windowFlags());
}

void ReviewLinksDialog::ApplyFilter() {
  // Callers other than the timer come here with a wait still pending; left running, it would come
  // back for text already applied.
  filterTimer_->stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Filter->SetText(FilterEdit->text());
  QApplication::restoreOverrideCursor();
  UpdateCounts();
}

// Ticks or unticks the rows the filter shows and leaves the hidden ones as they are.
void ReviewLinksDialog::SetLinksShown(bool link) {
  // What the field says is what the buttons act on, also when it was typed a moment ago.
  if (filterTimer_->isActive()) ApplyFilter();
  // ShownRows gives the model's row numbers, which is what SetLinks takes. Rows that cannot take a
  // link may be among them; the model passes over those.
  const std::vector<int> rows = Filter->ShownRows();
  Model->SetLinks(rows, link);
}

// The button counts every ticked row, hidden ones too, since all of them are written; the label
// counts rows, ticked or not. With 40 rows of which the filter shows 3, the label reads "3 of 40
// occurrences shown". %L groups the digits as the locale does.
void ReviewLinksDialog::UpdateCounts() {
  const std::size_t links = Model->LinkCount();
  WriteButton->setText(links == 1 ? QStringLiteral("&Write 1 link") : QStringLiteral("&Write %L1 links").arg(links));
  const int rows = Model->rowCount();
  const int shown = Filter->rowCount();
  if (rows == 0) {
    CountLabel->setText(QStringLiteral("No keyword occurs in these files."));
  } else if (shown == rows) {
    CountLabel->setText(QStringLiteral("%L1 occurrences in %L2 files").arg(rows).arg(fileRows_.size()));
  } else {
    CountLabel->setText(QStringLiteral("%L1 of %L2 occurrences shown").arg(shown).arg(rows));
  }
  // Follows the text just set, so that the layout does not squeeze a longer number out of the
  // button.
  WriteButton->setMinimumWidth(WriteButton->sizeHint().width());
}

// On false, `why` is set and `page` is left as it was. The page is read anew at each call, so the
// preview and the check see the file as it is on disk at that moment.
bool ReviewLinksDialog::ReadPage(const std::string& name, std::string& page, QString& why) const {
  const QString path = QFile::decodeName(QByteArray::fromStdString(quillmere::JoinPath(job_.sourceFolder, name)));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return false;
  }
  // Asked before reading, so that an oversized file never gets into memory. A file of exactly the
  // limit still passes. The shift gives whole megabytes, rounded down: 50,000,000 bytes are
  // reported as 47 MB.
  if (file.size() > kPreviewLimit) {
    why = QStringLiteral("%1 is too large to preview (%L2 MB).").arg(FromBytes(name)).arg(file.size() >> 20);
    return false;
  }
  const QByteArray bytes = file.readAll();
  page.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

// Row n of the result is the model's row fileRows_[name][n]; Unwritable turns the engine's row
// number back that way, so the rows must be copied in that order and none left out, unticked ones
// included.
quillmere::LinkSuggestions ReviewLinksDialog::FileSuggestions(const std::string& name) const {
  quillmere::LinkSuggestions one;
  one.options = suggestions_.options;
  // The preview finds the links it is to highlight by their mark.
  one.options.markLinks = true;
  one.filter = suggestions_.filter;
  one.seed = suggestions_.seed;
  one.batch = batch_;
  for (const quillmere::SuggestedFile& file : suggestions_.files) {
    if (file.name == name) one.files.push_back(file);
  }
  if (const auto rows = fileRows_.find(name); rows != fileRows_.end()) {
    one.rows.reserve(rows->second.size());
    for (const int row : rows->second) one.rows.push_back(suggestions_.rows[static_cast<std::size_t>(row)]);
  }
  return one;
}

// Every outcome replaces what the preview showed before: a hint without a current row, the reason
// when the page cannot be read or its links cannot be applied, otherwise the rendered page.
void ReviewLinksDialog::UpdatePreview() {
  const QModelIndex current = Table->currentIndex();
  if (!current.isValid()) {
    previewLabel_->setText(QStringLiteral("&Preview"));
    Preview->ShowText(QStringLiteral("Select a row to see its page here."));
    return;
  }
  // The table's index counts rows as filtered and sorted; fileRows_ and Row() need the model's
  // number.
  const int row = Filter->mapToSource(current).row();
  const Suggestion& selected = Model->Row(row);
  previewLabel_->setText(QStringLiteral("&Preview of %1, the links to be written highlighted")
                             .arg(Literal(FromBytes(selected.file))));
  std::string page;
  QString why;
  if (!ReadPage(selected.file, page, why)) {
    Preview->ShowText(why);
    return;
  }
  // The selected row's link, counted among the file's links in the page's order.
  int currentLink = -1;
  // Counts ticked rows before the selected one, from 0. With the file's rows 7, 3, 9 in page order
  // and 9 selected, the result is 2 when all are ticked and 1 when 3 is not. An unticked row has
  // no link of its own on the page and stays at -1.
  if (selected.link) {
    currentLink = 0;
    for (const int other : fileRows_.at(selected.file)) {
      if (other == row) break;
      currentLink += Model->Row(other).link ? 1 : 0;
    }
  }
  // Ticked rows can contradict each other while the user is still choosing, so a failure here is
  // shown in place of the page and does not close or block the dialog.
  try {
    const std::string html =
        quillmere::ApplySuggestionsToPage(FileSuggestions(selected.file), job_, selected.file, page);
    Preview->ShowPage(QFile::decodeName(QByteArray::fromStdString(job_.sourceFolder)), FromBytes(selected.file),
                      QByteArray::fromStdString(html), QString::fromStdString(batch_), currentLink);
  } catch (const quillmere::EInOutError& error) {
    Preview->ShowText(QStringLiteral("This page cannot be shown with the links ticked: %1")
                          .arg(QString::fromStdString(quillmere::WithFullStop(error.what()))));
  }
}

// Checks in two passes and reports the first problem found. The missing URLs come first because
// they need no file; only then are pages read, and only those with a skipped row ticked.
ReviewLinksDialog::Problem ReviewLinksDialog::Unwritable() const {
  const auto rowName = [](const Suggestion& row) {
    return QStringLiteral("\"%1\" in %2, line %3").arg(FromBytes(row.found), FromBytes(row.file)).arg(row.line);
  };
  for (std::size_t i = 0; i < suggestions_.rows.size(); ++i) {
    const Suggestion& row = suggestions_.rows[i];
    if (row.link && row.url.empty()) {
      return {QStringLiteral("The link of %1 has no URL. Type one, or untick it.").arg(rowName(row)),
              static_cast<int>(i)};
    }
  }
  // Rows the run links fit their pages as they are; a skipped row ticked may not (it
  // may overlap a link, or stand where no link can go), so its page is tried.
  std::unordered_set<std::string_view> tried;
  // The set's views point into the rows' own file names, which nothing changes during this loop. A
  // file with several such rows is read and tried once, with all of its rows together.
  for (const Suggestion& row : suggestions_.rows) {
    if (!row.link || row.reason == SuggestionReason::kNone) continue;
    if (!tried.insert(row.file).second) continue;
    std::string page;
    QString why;
    // A page that cannot be read now is the write's to report, file by file.
    if (!ReadPage(row.file, page, why)) continue;
    // The row it names counts within the one-file copy: with fileRows_ holding 4, 2, 6 for the
    // file, a misfit at 1 is the model's row 2.
    const std::optional<quillmere::SuggestionMisfit> misfit =
        quillmere::FirstMisfittingRow(FileSuggestions(row.file), job_, row.file, page);
    if (misfit) {
      // FileSuggestions holds the file's rows in the order of fileRows_.
      const int at = fileRows_.at(row.file).at(misfit->row);
      return {QStringLiteral("The links ticked cannot all be written: %1 cannot take its link as ticked (%2). "
                             "Untick it, or the link it runs into.")
                  .arg(rowName(suggestions_.rows[static_cast<std::size_t>(at)]), QString::fromStdString(misfit->message)),
              at};
    }
  }
  return {};
}

// Ends the dialog only when Unwritable finds nothing; otherwise the dialog stays open with its
// ticks and URLs as they were.
void ReviewLinksDialog::accept() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Problem problem = Unwritable();
  // Before the error box can open, which would otherwise run under the wait cursor.
  QApplication::restoreOverrideCursor();
  if (problem.text.isEmpty()) {
    QDialog::accept();
    return;
  }
  // Before the box, so that the row the message names is already in view behind it.
  if (problem.row >= 0) SelectRow(problem.row);
  ShowErrorBox(problem.text.toStdString());
}

// Takes a row of the model. mapFromSource gives an invalid index for a row the filter hides, which
// is how that case is told.
void ReviewLinksDialog::SelectRow(int row) {
  QModelIndex shown = Filter->mapFromSource(Model->index(row, ReviewLinksModel::kLink));
  if (!shown.isValid()) {
    // Filtered out: the row is worth more than the filter.
    FilterEdit->clear();
    // Clearing the field only starts the filter's timer, and the row is needed now. The mapping
    // has to be asked for again afterwards, since the rows shown are others.
    ApplyFilter();
    shown = Filter->mapFromSource(Model->index(row, ReviewLinksModel::kLink));
  }
  Table->setCurrentIndex(shown);
  Table->scrollTo(shown, QAbstractItemView::PositionAtCenter);
}

bool ReviewLinksDialog::eventFilter(QObject* watched, QEvent* event) {
  // Space ticks or unticks the selected rows together, wherever the cursor is in them:
  // all of them ticked when any was not. (While a URL is edited, the keys go to its
  // editor, not to the table.)
  if (watched == Table && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    std::vector<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedRows()) {
      rows.push_back(Filter->mapToSource(index).row());
    }
    // With nothing selected the key goes on to the table as usual.
    if (rows.empty()) return false;
    // Rows that cannot take a link do not count as unticked. Otherwise a selection of two ticked
    // rows and one inside a link of the page would be ticked again at each press and could never
    // be unticked.
    const bool link = std::any_of(rows.begin(), rows.end(), [this](int row) {
      return !Model->Row(row).link && ReviewLinksModel::CanLink(Model->Row(row));
    });
    Model->SetLinks(rows, link);
    // The key ends here; passed on, the table would toggle the current row's box once more.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
