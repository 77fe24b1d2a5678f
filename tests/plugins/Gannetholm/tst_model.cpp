// The tree model, the difference filter, the status labels and the toolbar layout.
#include <QtTest>

#include <QBrush>
#include <QDateTime>
#include <QLocale>
#include <QWidget>

#include <memory>

#include "TreeRows.h"
#include "plugins/Gannetholm/ui/BlockFlowLayout.h"
#include "plugins/Gannetholm/ui/DiffOnlyProxy.h"
#include "plugins/Gannetholm/ui/FolderCompareModel.h"

using namespace ZOQ::foldercompare;

// Registers PairStatus so it can serve as a QTest data column.
Q_DECLARE_METATYPE(ZOQ::foldercompare::PairStatus)

namespace {

// The right size is stored as size + 1 so that the two size columns of a paired file differ. For
// example, right.txt, built with 3, shows 4. A side the node lacks keeps its default size and
// time.
PairNode file(std::string const& path, Side presence, PairStatus status, std::int64_t size = 0, std::int64_t time = 0)
{
    PairNode node;
    node.relativePath = path;
    node.name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    node.kind = NodeKind::File;
    node.presence = presence;
    node.status = status;
    if (presence != Side::Right) {
        node.leftSize = size;
        node.leftModified = time;
    }
    if (presence != Side::Left) {
        node.rightSize = size + 1;
        node.rightModified = time;
    }
    return node;
}

// rollUp derives the folder's status and counts from its children, so it has to run after the
// children are moved in.
PairNode folder(std::string const& path, Side presence, std::vector<PairNode> children)
{
    PairNode node;
    node.relativePath = path;
    node.name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    node.kind = NodeKind::Directory;
    node.presence = presence;
    node.children = std::move(children);
    rollUp(node);
    return node;
}

//  same/        (both, identical files only)
//    a.txt      identical
//    b.txt      identical
//  mixed/
//    deep/
//      changed.txt  different
//      same.txt     identical
//    keep.txt   identical
//  empty-left/  (left only, no files)
//  left.txt     left only, 1234567 bytes
//  right.txt    right only
std::shared_ptr<PairNode const> sampleTree()
{
    // The test keeps this shared_ptr, so node pointers obtained from the model stay valid while it
    // is in scope.
    auto root = std::make_shared<PairNode>(
        folder("", Side::Both,
               {folder("same", Side::Both,
                       {file("same/a.txt", Side::Both, PairStatus::Identical, 10, 1700000000000),
                        file("same/b.txt", Side::Both, PairStatus::Identical, 10, 1700000000000)}),
                folder("mixed", Side::Both,
                       {folder("mixed/deep", Side::Both,
                               {file("mixed/deep/changed.txt", Side::Both, PairStatus::Different, 5, 1700000000000),
                                file("mixed/deep/same.txt", Side::Both, PairStatus::Identical)}),
                        file("mixed/keep.txt", Side::Both, PairStatus::Identical)}),
                folder("empty-left", Side::Left, {}),
                file("left.txt", Side::Left, PairStatus::LeftOnly, 1234567, 1700000000000),
                file("right.txt", Side::Right, PairStatus::RightOnly, 3, 0)}));
    return root;
}

// Walks any model depth-first, column 0 only, and joins display texts with '/'. Used on the proxy,
// it shows exactly which rows the filter lets through.
QStringList visible(QAbstractItemModel const& model, QModelIndex const& parent = {}, QString const& prefix = {})
{
    QStringList out;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString path = prefix + index.data().toString();
        out << path;
        out += visible(model, index, path + QLatin1Char('/'));
    }
    return out;
}

// The fixed hints make the layout arithmetic predictable, with the minimum size hint at exactly
// half of sizeHint.
class HintWidget : public QWidget {
public:
    explicit HintWidget(QSize size)
        : hint(size)
    {
    }
    QSize sizeHint() const override { return hint; }
    QSize minimumSizeHint() const override { return hint / 2; }
    QSize hint;
};

} // namespace

class TestModel : public QObject {
    Q_OBJECT

private slots:
    void emptyModelsHaveNoRows();
    void structureRoundTrips();
    void cellsShowWhatEachSideHas();
    void statusColoursAndLabels_data();
    void statusColoursAndLabels();
    void diffOnlyHidesWhatHoldsNoDifference();
    void blocksSitSideBySideOnlyWhenTheyFit();
};

void TestModel::emptyModelsHaveNoRows()
{
    FolderCompareModel model;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
    // There are always six columns, even without a root, and a root with no children still yields
    // no rows.
    QCOMPARE(model.columnCount(), 6);
    model.setRoot(std::make_shared<PairNode>(folder("", Side::Both, {})));
    QCOMPARE(model.rowCount(), 0);
    model.setRoot(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Right Modified"));
    // Headers exist only horizontally and only for columns 0 to 5.
    QVERIFY(!model.headerData(6, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
}

void TestModel::structureRoundTrips()
{
    FolderCompareModel model;
    // The tester checks the model's consistency on every change and reports through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto root = sampleTree();
    model.setRoot(root);
    QCOMPARE(model.rowCount(), 5);
    const QModelIndex deep = rowByNames(model, {"mixed", "deep"});
    QVERIFY(deep.isValid());
    QCOMPARE(model.parent(deep), rowByNames(model, {"mixed"}));
    QVERIFY(!model.parent(rowByNames(model, {"mixed"})).isValid());
    QCOMPARE(model.rowCount(model.index(0, 1)), 0); // only column 0 has children
    // This path follows sampleTree's build order: children[1] is mixed, then deep, then
    // changed.txt.
    PairNode const* changed = &root->children[1].children[0].children[0];
    QCOMPARE(model.nodeForIndex(model.indexForNode(changed)), changed);
    QCOMPARE(model.indexForNode(changed), rowByNames(model, {"mixed", "deep", "changed.txt"}));
    // The root itself has no index, and neither has nullptr or a node from outside the tree.
    QVERIFY(!model.indexForNode(root.get()).isValid());
    QVERIFY(!model.indexForNode(nullptr).isValid());
    const PairNode stranger;
    QVERIFY(!model.indexForNode(&stranger).isValid());
    QVERIFY(!model.index(5, 0).isValid());
    QVERIFY(!model.index(0, 6).isValid());
}

void TestModel::cellsShowWhatEachSideHas()
{
    FolderCompareModel model;
    model.setRoot(sampleTree());
    const QModelIndex left = rowByNames(model, {"left.txt"});
    auto cell = [&](QModelIndex const& at, int column, int role = Qt::DisplayRole) {
        return model.index(at.row(), column, at.parent()).data(role);
    };
    // The columns are name, status, left size, right size, left modified and right modified. A
    // left-only file leaves both right columns empty.
    QCOMPARE(cell(left, 1).toString(), QStringLiteral("Left only"));
    QCOMPARE(cell(left, 2).toString(), QLocale().toString(1234567));
    QCOMPARE(cell(left, 3).toString(), QString());
    QCOMPARE(cell(left, 4).toString(),
             QLocale().toString(QDateTime::fromMSecsSinceEpoch(1700000000000), QLocale::ShortFormat));
    QCOMPARE(cell(left, 5).toString(), QString());
    // Size cells are right-aligned, while the name column sets no alignment.
    QCOMPARE(cell(left, 2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!cell(left, 0, Qt::TextAlignmentRole).isValid());
    const QModelIndex right = rowByNames(model, {"right.txt"});
    QCOMPARE(cell(right, 2).toString(), QString());
    QCOMPARE(cell(right, 3).toString(), QStringLiteral("4"));
    QCOMPARE(cell(right, 5).toString(), QString()); // time 0 shows nothing
    const QModelIndex folderRow = rowByNames(model, {"same"});
    // Folder rows leave the size and time columns empty and show only their rolled-up status.
    for (int column = 2; column < 6; ++column)
        QCOMPARE(cell(folderRow, column).toString(), QString());
    QCOMPARE(cell(folderRow, 1).toString(), QStringLiteral("Identical"));
}

void TestModel::statusColoursAndLabels_data()
{
    QTest::addColumn<PairStatus>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("colour");
    QTest::newRow("left only") << PairStatus::LeftOnly << "Left only"
                               << "#2196f3";
    QTest::newRow("right only") << PairStatus::RightOnly << "Right only"
                                << "#9c27b0";
    QTest::newRow("not compared") << PairStatus::NotCompared << "Not compared"
                                  << "#9e9e9e";
    QTest::newRow("identical") << PairStatus::Identical << "Identical"
                               << "#4caf50";
    QTest::newRow("different") << PairStatus::Different << "Different"
                               << "#e53935";
}

void TestModel::statusColoursAndLabels()
{
    QFETCH(PairStatus, status);
    QFETCH(QString, label);
    QFETCH(QString, colour);
    QCOMPARE(statusLabel(status), label);
    FolderCompareModel model;
    model.setRoot(std::make_shared<PairNode>(folder("", Side::Both, {file("f", Side::Both, status)})));
    // The colour is set on the status column only, and column 0 has no foreground role.
    QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color().name(), colour);
    QVERIFY(!model.index(0, 0).data(Qt::ForegroundRole).isValid());
    // A value outside the enum gets an empty label.
    QCOMPARE(statusLabel(PairStatus(99)), QString());
}

void TestModel::diffOnlyHidesWhatHoldsNoDifference()
{
    FolderCompareModel model;
    DiffOnlyProxy proxy;
    proxy.setSourceModel(&model);
    model.setRoot(sampleTree());
    const QStringList all = visible(proxy);
    // The 11 rows are 5 top-level entries, plus same/a.txt and same/b.txt, plus mixed/deep, its
    // two files and mixed/keep.txt.
    QCOMPARE(all.size(), 11);
    proxy.setDiffOnly(true);
    // The rows hidden are same, keep.txt, deep/same.txt and empty-left, a left-only folder holding
    // no file. The ancestors of changed.txt remain visible.
    QCOMPARE(visible(proxy), (QStringList{"mixed", "mixed/deep", "mixed/deep/changed.txt", "left.txt", "right.txt"}));
    // Setting the same value twice must not change the rows.
    proxy.setDiffOnly(true);
    QCOMPARE(visible(proxy).size(), 5);
    proxy.setDiffOnly(false);
    QCOMPARE(visible(proxy), all);
}

void TestModel::blocksSitSideBySideOnlyWhenTheyFit()
{
    QWidget container;
    auto* layout = new BlockFlowLayout(&container);
    layout->setContentsMargins(3, 4, 5, 6);
    layout->setSpacing(12);
    auto* first = new HintWidget(QSize(100, 30));
    auto* second = new HintWidget(QSize(80, 20));
    layout->addWidget(first);
    layout->addWidget(second);
    QCOMPARE(layout->count(), 2);
    QVERIFY(!layout->itemAt(2));
    // Side by side, the width is 3+100+12+80+5 = 200 and the height is the taller block, 4+30+6 =
    // 40. The minimum size stacks the half-size minimum hints instead.
    QCOMPARE(layout->sizeHint(), QSize(3 + 100 + 12 + 80 + 5, 4 + 30 + 6));
    QCOMPARE(layout->minimumSize(), QSize(3 + 50 + 5, 4 + 15 + 12 + 10 + 6));
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());

    // 200 is the narrowest width that holds both blocks on one row, and one pixel less wraps the
    // second block below with a 12-pixel gap.
    const int fits = 3 + 192 + 5;
    QCOMPARE(layout->heightForWidth(fits), 4 + 30 + 6);
    QCOMPARE(layout->heightForWidth(fits - 1), 4 + 30 + 12 + 20 + 6);

    layout->setGeometry(QRect(0, 0, fits, 40));
    QCOMPARE(first->geometry(), QRect(3, 4, 100, 30));
    // The second block takes the row height of 30, not its own hint of 20.
    QCOMPARE(second->geometry(), QRect(3 + 100 + 12, 4, 80, 30));
    layout->setGeometry(QRect(0, 0, 90, 100));
    // At width 90, only 90-3-5 = 82 pixels are free, so the first block shrinks to 82. The second,
    // at 80, goes on its own row at y = 4+30+12.
    QCOMPARE(first->geometry(), QRect(3, 4, 82, 30)); // narrowed to the width there is
    QCOMPARE(second->geometry(), QRect(3, 4 + 30 + 12, 80, 20));

    // takeAt hands the item to the caller, who must delete it, and an index past the end returns
    // null.
    QLayoutItem* taken = layout->takeAt(1);
    QVERIFY(taken);
    delete taken;
    QVERIFY(!layout->takeAt(5));
    QCOMPARE(layout->heightForWidth(10), 4 + 30 + 6); // one block is never stacked
}

// QTEST_MAIN builds a full application object, which the widget test needs.
QTEST_MAIN(TestModel)
#include "tst_model.moc"
