// A Qt application with one line of text that takes the keyboard focus and
// writes what it receives, one line per event, to the file named on its
// command line:
//   ready                 its window is active and the line has the focus
//   size W H              its window's size, at every change
//   key TEXT MODIFIERS    a key press: its text, and shift, ctrl, alt or -
//   text TEXT             the line's text after every change
// Characters outside printable ASCII are written as \u{HEX}.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

QFile Record;

QString Escaped(const QString& text) {
    QString out;
    for (const char32_t unit : text.toUcs4()) {
        if (unit > 0x20 && unit < 0x7F && unit != '\\')
            out += QChar(static_cast<char16_t>(unit));
        else
            out += QStringLiteral("\\u{%1}").arg(static_cast<uint>(unit), 0, 16);
    }
    return out;
}

void Write(const QString& line) {
    Record.write((line + u'\n').toUtf8());
    Record.flush();
}

class RecordingLine final : public QLineEdit {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        QString modifiers;
        if (event->modifiers() & Qt::ShiftModifier) modifiers += QStringLiteral("shift,");
        if (event->modifiers() & Qt::ControlModifier) modifiers += QStringLiteral("ctrl,");
        if (event->modifiers() & Qt::AltModifier) modifiers += QStringLiteral("alt,");
        modifiers.chop(1);
        Write(QStringLiteral("key %1 %2").arg(Escaped(event->text()), modifiers.isEmpty() ? QStringLiteral("-") : modifiers));
        QLineEdit::keyPressEvent(event);
    }
};

class RecordingWindow final : public QWidget {
protected:
    void resizeEvent(QResizeEvent*) override { Write(QStringLiteral("size %1 %2").arg(width()).arg(height())); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: text_recorder FILE\n");
        return 2;
    }
    Record.setFileName(QString::fromLocal8Bit(argv[1]));
    if (!Record.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "text_recorder: cannot write %s\n", argv[1]);
        return 1;
    }
    RecordingWindow window;
    window.setWindowTitle(QStringLiteral("text recorder"));
    auto* line = new RecordingLine();
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(line);
    layout->addStretch();
    QObject::connect(line, &QLineEdit::textChanged, [](const QString& text) { Write(QStringLiteral("text ") + Escaped(text)); });
    bool announced = false;
    QObject::connect(&application, &QApplication::focusChanged, [&announced, line](QWidget*, QWidget* now) {
        if (now == line && !announced) {
            announced = true;
            Write(QStringLiteral("ready"));
        }
    });
    window.show();
    line->setFocus();
    return QApplication::exec();
}
