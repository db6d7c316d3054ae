#include "TShellTreeView.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QUrl>

#include <cerrno>

#include "engine/EInOutError.h"

#include "ShellNamespaceModel.h"

TShellTreeView::TShellTreeView(QWidget* parent)
    : QTreeView(parent), model_(new ShellNamespaceModel(this)) {
  setModel(model_);
  setHeaderHidden(true);
  // One column as wide as its widest name, so that long names scroll sideways.
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  setRootIsDecorated(false);  // the desktop stands alone at the top, always open
  setIndentation(19);
  setIconSize(QSize(16, 16));
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  connect(model_, &ShellNamespaceModel::FolderRenamed, this, &TShellTreeView::FolderRenamed);
}

void TShellTreeView::Loaded() {
  const QModelIndex root = model_->RootIndex();
  expand(root);
  setCurrentIndex(root);
}

QString TShellTreeView::Path() const { return model_->Path(currentIndex()); }

void TShellTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  emit Change(this, current);
}

void TShellTreeView::FolderRenamed(const QModelIndex& node) {
  // The selected folder (or one it lies in) got a new name, so its path changed: that is
  // a change of the selected folder as far as the owner is concerned.
  for (QModelIndex at = currentIndex(); at.isValid(); at = at.parent()) {
    if (at == node) {
      emit Change(this, currentIndex());
      return;
    }
  }
}

void TShellTreeView::contextMenuEvent(QContextMenuEvent* event) {
  QModelIndex node = currentIndex();
  if (event->reason() == QContextMenuEvent::Mouse) {
    node = indexAt(event->pos());
    if (!node.isValid()) return;
    // Normally the press has already selected it; a menu opened by other means has not.
    if (node != currentIndex()) setCurrentIndex(node);
  }
  if (!node.isValid()) return;

  const QPersistentModelIndex target(node);
  QMenu menu(this);
  menu.addAction(tr("Open"), this, [this, target] {
    if (!target.isValid()) return;
    const QString path = model_->Path(target);
    // Without a file manager (or anything else registered for folders) nothing opens;
    // say so rather than nothing at all.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
      throw quillmere::EInOutError(ENOENT, "No program could be started to open " + path.toStdString() +
                                               " (is a file manager installed?)");
    }
  });
  menu.addAction(tr("New folder"), this, [this, target] {
    if (!target.isValid()) return;
    const QModelIndex created = model_->NewFolder(target);
    expand(target);
    setCurrentIndex(created);
    scrollTo(created);
    // Named at once, as a file manager does; Escape keeps "New folder".
    edit(created);
  });
  QAction* rename = menu.addAction(tr("Rename"), this, [this, target] {
    if (target.isValid()) edit(target);
  });
  rename->setEnabled(model_->flags(node).testFlag(Qt::ItemIsEditable));
  menu.addAction(tr("Refresh"), this, [this, target] {
    if (!target.isValid()) return;
    model_->Refresh(target);
    expand(target);
  });
  const QPoint at = event->reason() == QContextMenuEvent::Mouse
                        ? event->globalPos()
                        : viewport()->mapToGlobal(visualRect(node).center());
  menu.exec(at);
}
