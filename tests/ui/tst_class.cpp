// The class tab driven through its controls on images built here.

#include "windowhelpers.h"

using namespace fixture;

namespace {

// "H:Gl A:Cs" -> the class options optGlH, optCsA.
QStringList Option_Names(const QString& clicks) {
    QStringList names;
    for (const QString& item : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        names << QStringLiteral("opt%1%2").arg(item.mid(2), item.left(1));
    return names;
}

} // namespace

class ClassTabTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void clashRule_data();
    void clashRule();
    void classWarnings_data();
    void classWarnings();
    void classSave_data();
    void classSave();
};

void ClassTabTest::initTestCase() {
    Keep_Home_Here();
}

void ClassTabTest::clashRule_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("disabled");

    // A click enables every option first: so a clashing option of the other side becomes
    // clickable again after a click elsewhere.
    QTest::newRow("light group") << "H:Gl A:Rs A:Cs"
                                 << "A:Cs"
                                 << "H:Bc H:Gl H:Cs";
    QTest::newRow("green clears green") << "A:Vr H:Rs H:Vr"
                                        << "H:Vr"
                                        << "A:Vr";
    QTest::newRow("green keeps red") << "A:Rs H:Vr"
                                     << "H:Vr A:Rs"
                                     << "A:Vr";
    QTest::newRow("red group") << "A:Rs H:Bc H:Vl"
                               << "H:Vl"
                               << "A:Rs A:Vl";
    QTest::newRow("disabled option takes no click") << "H:Nr A:Bl"
                                                    << "H:Nr"
                                                    << "A:Bl A:Nr";
    QTest::newRow("latest click rules") << "H:Bc A:Bl A:Bc"
                                        << "A:Bc"
                                        << "H:Bc H:Gl H:Cs";
}

void ClassTabTest::clashRule() {
    QFETCH(QString, clicks);
    QFETCH(QString, checked);
    QFETCH(QString, disabled);

    Harness h;
    QVERIFY(h.Start());
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    for (const QString& option : Option_Names(clicks))
        h.Click(option);

    QStringList nowChecked, nowDisabled;
    for (QRadioButton* option : h.Get<QGroupBox>("fraMod")->findChildren<QRadioButton*>()) {
        if (option->isChecked())
            nowChecked << option->objectName();
        if (!option->isEnabled())
            nowDisabled << option->objectName();
    }
    QStringList expectChecked = Option_Names(checked);
    QStringList expectDisabled = Option_Names(disabled);
    for (QStringList* list : {&nowChecked, &nowDisabled, &expectChecked, &expectDisabled})
        list->sort();
    QCOMPARE(nowChecked, expectChecked);
    QCOMPARE(nowDisabled, expectDisabled);

    // Another team keeps the choice.
    h.Pick("cboSeqSq2", 94);
    for (const QString& option : Option_Names(checked))
        QVERIFY(h.Get<QRadioButton>(option)->isChecked());
}

void ClassTabTest::classWarnings_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("warning");
    QTest::newRow("nothing chosen") << "" << kNoHome;
    QTest::newRow("away only") << "A:Bc" << kNoHome;
    QTest::newRow("home only") << "H:Bc" << kNoAway;
    QTest::newRow("away cleared by home") << "A:Gl H:Rs H:Bc" << kNoAway;
}

void ClassTabTest::classWarnings() {
    QFETCH(QString, clicks);
    QFETCH(QString, warning);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", 0);
    for (const QString& option : Option_Names(clicks))
        h.Click(option);
    h.Click("cmdSave");
    QCOMPARE(h.Message_Texts(), QStringList(warning));
    QCOMPARE(h.dialogs.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(Read_All(h.imagePath), before);
}

void ClassTabTest::classSave_data() {
    QTest::addColumn<int>("team");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("away");
    QTest::addColumn<QString>("homeLabel");
    QTest::addColumn<QString>("awayLabel");
    QTest::newRow("team 0") << 0 << "H:Rs A:Bc" << Hex("1F00") << Hex("FF7F") << "HOME = Rosso"
                            << "AWAY = Bianco";
    QTest::newRow("team 94") << 94 << "H:Nr A:Cs" << Hex("2104") << Hex("E07F") << "HOME = Nero"
                             << "AWAY = Celeste";
}

void ClassTabTest::classSave() {
    QFETCH(int, team);
    QFETCH(QString, clicks);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, away);
    QFETCH(QString, homeLabel);
    QFETCH(QString, awayLabel);

    Harness h;
    QVERIFY(h.Start());
    const QByteArray before = Read_All(h.imagePath);
    h.Get<QTabWidget>("SSTab1")->setCurrentIndex(1);
    h.Pick("cboSeqSq2", team);
    for (const QString& option : Option_Names(clicks))
        h.Click(option);
    h.Click("cmdSave");
    h.Click("cmdSave"); // the same choice again writes the same bytes again

    QCOMPARE(h.Message_Texts(), QStringList({kSaved, kSaved}));
    QCOMPARE(Read_All(h.imagePath),
             Replaced(Replaced(before, Home_Pos(team), home), Away_Pos(team), away));
    QCOMPARE(h.Get<QLabel>("lblHome")->text(), homeLabel);
    QCOMPARE(h.Get<QLabel>("lblAway")->text(), awayLabel);
    for (const QString& option : Option_Names(clicks))
        QVERIFY(h.Get<QRadioButton>(option)->isChecked());
}

QTEST_MAIN(ClassTabTest)
#include "tst_class.moc"
