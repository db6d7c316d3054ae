/*
 * Presents folders as a lazily filled tree for Qt views, and creates and renames them on disk. An
 * index carries a pointer to its node, and an invisible top node stands for the invalid index.
 * hasChildren only peeks at the disk; fetchMore then reads one level through ListSubfolders, which
 * Refresh and NewFolder use too. Each node stores its row and full path, so inserts and moves
 * renumber the siblings and a rename rewrites the paths below. Creating and renaming touch the
 * disk before the node concerned, so a refusal neither adds the new folder nor changes a name.
 */
#include "ShellNamespaceModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/EInOutError.h"

// One folder of the tree, owned by its parent's list. `row` must equal its position in that list,
// because IndexOf builds indexes from it without searching.
struct ShellNamespaceModel::Node {
  Kind kind = Kind::Folder;
  QString name;
  QString path;
  Node* parent = nullptr;
  int row = 0;
  // Held by pointer so that a node keeps its address when the list grows or is reordered; model
  // indexes store that address.
  std::vector<std::unique_ptr<Node>> children;
  // True once `children` reflects a reading of the disk, even one that found nothing, so that an
  // empty folder is not read at every expansion.
  bool listed = false;
  // Whether the folder has any sub-folder, asked of the disk once for the expand button:
  // -1 not asked yet.
  int hasSubfolders = -1;
};

namespace {

// Keeps the root from getting a double slash: "/" and "etc" give "/etc", "/home" and "ann" give
// "/home/ann".
QString JoinFolder(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

const QStringList& NoNameFilters() {
  static const QStringList none;
  return none;
}

// Folders only; leaving out QDir::Hidden leaves out hidden folders.
constexpr QDir::Filters kFolderFilter = QDir::Dirs | QDir::NoDotAndDotDot;

// File-manager order: letter case ignored, digit runs compared as numbers.
QCollator FolderCollator() {
  // Numeric mode puts "New folder 2" before "New folder 10", which plain text order would reverse.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  collator.setNumericMode(true);
  return collator;
}

// A name the file system can take as one folder name.
bool IsValidFolderName(const QString& name) {
  // A slash would turn the name into a path, a NUL would cut it short in the C calls, and "." and
  // ".." already mean other folders.
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
         name != QLatin1String(".") && name != QLatin1String("..");
}

// Renames without ever replacing an existing folder (a plain rename would replace an
// empty one).
void RenameFolder(const QString& from, const QString& to) {
  const QByteArray oldName = QFile::encodeName(from);
  const QByteArray newName = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, oldName.constData(), AT_FDCWD, newName.constData(),
                  RENAME_NOREPLACE) == 0) {
    return;
  }
  // Saved at once, since the calls that follow may overwrite errno.
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // The file system cannot promise "no replace"; check first, then rename.
    if (QFileInfo::exists(to)) {
      // Reports the same error the kernel gives for a taken name, so callers see one failure
      // either way.
      err = EEXIST;
    } else if (::rename(oldName.constData(), newName.constData()) == 0) {
      return;
    } else {
      err = errno;
    }
  }
  quillmere::RaiseInOutError(err, newName.toStdString());
}

}  // namespace

ShellNamespaceModel::ShellNamespaceModel(QObject* parent)
    : QAbstractItemModel(parent), top_(std::make_unique<Node>()) {
  // The top node has no folder of its own to read; marking it listed keeps fetchMore away from it.
  top_->listed = true;
  auto desktop = std::make_unique<Node>();
  desktop->kind = Kind::Desktop;
  desktop->path = DesktopFolder();
  desktop->name = desktop->path == QDir::homePath()
                      ? tr("Home")
                      : QStandardPaths::displayName(QStandardPaths::DesktopLocation);
  desktop->parent = top_.get();
  top_->children.push_back(std::move(desktop));
}

ShellNamespaceModel::~ShellNamespaceModel() = default;

QString ShellNamespaceModel::DesktopFolder() {
  // Qt names the XDG desktop folder even when it does not exist.
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return QDir::cleanPath(desktop);
  return QDir::cleanPath(QDir::homePath());
}

// Inverse of IndexOf: the invalid index, Qt's parent of top-level rows, maps to the top node, so
// callers need no special case for it.
ShellNamespaceModel::Node* ShellNamespaceModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : top_.get();
}

QModelIndex ShellNamespaceModel::IndexOf(const Node* node) const {
  if (node == top_.get()) return {};
  return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex ShellNamespaceModel::RootIndex() const { return index(0, 0); }

QString ShellNamespaceModel::Path(const QModelIndex& index) const {
  return index.isValid() ? NodeOf(index)->path : QString();
}

ShellNamespaceModel::Kind ShellNamespaceModel::KindOf(const QModelIndex& index) const {
  return NodeOf(index)->kind;
}

QModelIndex ShellNamespaceModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[row].get());
}

QModelIndex ShellNamespaceModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(NodeOf(child)->parent);
}

int ShellNamespaceModel::rowCount(const QModelIndex& parent) const {
  // By Qt's convention only column 0 has children.
  if (parent.column() > 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int ShellNamespaceModel::columnCount(const QModelIndex&) const { return 1; }

// Answers for the expand button without listing the folder: the iterator stops at the first
// sub-folder, and the answer is cached in the node until the folder is listed or refreshed.
bool ShellNamespaceModel::hasChildren(const QModelIndex& parent) const {
  Node* node = NodeOf(parent);
  if (node->listed) return !node->children.empty();
  if (node->kind == Kind::Desktop) return true;  // the virtual folders at least
  if (node->hasSubfolders < 0) {
    node->hasSubfolders = QDirIterator(node->path, NoNameFilters(), kFolderFilter).hasNext();
  }
  return node->hasSubfolders != 0;
}

bool ShellNamespaceModel::canFetchMore(const QModelIndex& parent) const {
  return !NodeOf(parent)->listed;
}

void ShellNamespaceModel::fetchMore(const QModelIndex& parent) {
  Node* node = NodeOf(parent);
  if (!node->listed) ListSubfolders(node);
}

// Expects `node` to have no children: it replaces the whole list and announces only an insertion,
// which is why Refresh removes the old rows first.
void ShellNamespaceModel::ListSubfolders(Node* node) {
  std::vector<std::unique_ptr<Node>> found;
  auto add = [&](Kind kind, const QString& name, const QString& path) {
    auto child = std::make_unique<Node>();
    child->kind = kind;
    child->name = name;
    child->path = path;
    child->parent = node;
    found.push_back(std::move(child));
  };
  if (node->kind == Kind::Desktop) {
    // When the desktop folder is the home folder itself, a Home entry would repeat the root
    // beneath itself. Both paths are cleaned, so comparing the text is enough.
    if (node->path != QDir::cleanPath(QDir::homePath())) {
      add(Kind::Home, tr("Home"), QDir::cleanPath(QDir::homePath()));
    }
    add(Kind::Computer, tr("Computer"), QStringLiteral("/"));
  }
  // Sorting starts here, so Home and Computer stay on top whatever the folders are called.
  const std::size_t firstFolder = found.size();
  const QStringList names = QDir(node->path).entryList(kFolderFilter, QDir::NoSort);
  for (const QString& name : names) add(Kind::Folder, name, JoinFolder(node->path, name));
  const QCollator collator = FolderCollator();
  std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(firstFolder), found.end(),
                   [&](const auto& a, const auto& b) { return collator.compare(a->name, b->name) < 0; });

  node->listed = true;
  node->hasSubfolders = found.empty() ? 0 : 1;
  // An empty result must not reach beginInsertRows, whose last row would be -1, before its first.
  if (found.empty()) return;
  beginInsertRows(IndexOf(node), 0, static_cast<int>(found.size()) - 1);
  node->children = std::move(found);
  for (std::size_t i = 0; i < node->children.size(); ++i) node->children[i]->row = static_cast<int>(i);
  endInsertRows();
}

// Destroys all nodes below this one, so pointers to them must not be kept across the call. The
// node itself survives.
void ShellNamespaceModel::Refresh(const QModelIndex& index) {
  Node* node = NodeOf(index);
  if (!node->children.empty()) {
    beginRemoveRows(index, 0, static_cast<int>(node->children.size()) - 1);
    node->children.clear();
    endRemoveRows();
  }
  node->listed = false;
  node->hasSubfolders = -1;
  ListSubfolders(node);
}

QModelIndex ShellNamespaceModel::NewFolder(const QModelIndex& parentIndex) {
  Node* parent = NodeOf(parentIndex);
  // Listed before the folder is made: otherwise the reading would find the new folder too, and the
  // insertion below would show it twice.
  if (!parent->listed) ListSubfolders(parent);
  // "New folder", or the first "New folder N" that is free, as file managers name it.
  QString name = tr("New folder");
  QString path = JoinFolder(parent->path, name);
  for (int n = 2;; ++n) {
    // mkdir is itself the test for a free name, so nothing can take the name between a check and
    // the creation. A file of that name counts as taken too.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) break;
    if (errno != EEXIST) quillmere::RaiseInOutError(errno, path.toStdString(), "creating");
    name = tr("New folder %1").arg(n);
    path = JoinFolder(parent->path, name);
  }

  auto child = std::make_unique<Node>();
  child->kind = Kind::Folder;
  child->name = name;
  child->path = path;
  child->parent = parent;
  // A folder just made is empty, so it needs no reading.
  child->listed = true;
  child->hasSubfolders = 0;
  const QCollator collator = FolderCollator();
  // Counts the siblings that go before the new node; virtual folders always do. With Home,
  // Computer, Alpha and Zeta, "New folder" gets row 3.
  int row = 0;
  for (const auto& sibling : parent->children) {
    if (sibling->kind != Kind::Folder || collator.compare(sibling->name, name) < 0) ++row;
  }
  beginInsertRows(parentIndex, row, row);
  parent->children.insert(parent->children.begin() + row, std::move(child));
  for (std::size_t i = 0; i < parent->children.size(); ++i) parent->children[i]->row = static_cast<int>(i);
  parent->hasSubfolders = 1;
  endInsertRows();
  return index(row, 0, parentIndex);
}

QVariant ShellNamespaceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const Node* node = NodeOf(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return node->name;
    case Qt::DecorationRole: {
      QStyle* style = QApplication::style();
      switch (node->kind) {
        case Kind::Desktop: return style->standardIcon(QStyle::SP_DesktopIcon);
        case Kind::Home: return style->standardIcon(QStyle::SP_DirHomeIcon);
        case Kind::Computer: return style->standardIcon(QStyle::SP_ComputerIcon);
        case Kind::Folder: return style->standardIcon(QStyle::SP_DirIcon);
      }
      return {};
    }
    default:
      return {};
  }
}

Qt::ItemFlags ShellNamespaceModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // The desktop and the virtual folders stand for fixed places; only folders are renamed.
  if (NodeOf(index)->kind == Kind::Folder) flags |= Qt::ItemIsEditable;
  return flags;
}

bool ShellNamespaceModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  Node* node = NodeOf(index);
  if (node->kind != Kind::Folder) return false;
  const QString newName = value.toString();
  // Must come before the disk call, which would refuse the unchanged name as already existing.
  if (newName == node->name) return true;
  // An emptied name means "never mind", as in a file manager.
  if (newName.isEmpty()) return false;
  if (!IsValidFolderName(newName)) throw quillmere::EInOutError(EINVAL, "Invalid filename");

  Node* parent = node->parent;
  const QString newPath = JoinFolder(parent->path, newName);
  // Throws on failure, before any node has changed, so the tree still matches the disk.
  RenameFolder(node->path, newPath);

  node->name = newName;
  // Every node below carries its full path; rewrite the renamed part.
  const QString oldPath = node->path;
  std::vector<Node*> pending{node};
  while (!pending.empty()) {
    Node* n = pending.back();
    pending.pop_back();
    // Renaming /a/b to /a/c turns /a/b/x into /a/c plus "/x". The renamed node has nothing left
    // after the old path and gets newPath itself.
    n->path = newPath + n->path.mid(oldPath.size());
    for (auto& child : n->children) pending.push_back(child.get());
  }
  emit dataChanged(index, index);

  // Keep the siblings in order: move the node to its new sorted place.
  const QCollator collator = FolderCollator();
  // The target is the row counted without the node itself, as the list stands once it is taken
  // out.
  int target = 0;
  for (const auto& sibling : parent->children) {
    if (sibling.get() == node) continue;
    if (sibling->kind != Kind::Folder || collator.compare(sibling->name, newName) < 0) ++target;
  }
  // Renaming A to C2 among A, B, C, D gives target 2 from row 0, so Qt is told 3; the erase leaves
  // B, C, D and the insert at 2 gives B, C, C2, D. An unchanged row is skipped because Qt refuses
  // a move onto itself.
  if (target != node->row) {
    const QModelIndex parentIndex = IndexOf(parent);
    const int from = node->row;
    // Qt counts the destination before the move: one past the target when moving down.
    beginMoveRows(parentIndex, from, from, parentIndex, target > from ? target + 1 : target);
    auto moving = std::move(parent->children[from]);
    parent->children.erase(parent->children.begin() + from);
    parent->children.insert(parent->children.begin() + target, std::move(moving));
    for (std::size_t i = 0; i < parent->children.size(); ++i) parent->children[i]->row = static_cast<int>(i);
    endMoveRows();
  }
  // The index is built anew, since the caller's `index` may still hold the row from before the
  // move.
  emit FolderRenamed(IndexOf(node));
  return true;
}
