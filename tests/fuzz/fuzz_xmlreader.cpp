// Feeds arbitrary bytes to the XML reader, then walks, searches and writes the
// tree. A document that reads completely must read back from its written form
// and write out the same again.

#include "xmltree.h"

#include "ulkxmlelement.h"
#include "ulkxmlpath.h"

#include <QByteArray>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>

namespace {

QString written(const TUlkXmlNode *node)
{
    QString out;
    QTextStream stream(&out);
    node->write(stream);
    stream.flush();
    return out;
}

void walk(TUlkXmlNode *node)
{
    node->text();
    for (auto it = node->begin(); it != node->end(); it.next())
        walk(it.current());
}

void search(TUlkXmlNode *document)
{
    static const char *const paths[]
        = { "a", "a.b", "a.b(c=d).e", "setup.component(name=docs)", "x(y=1;z=2).w", "..", "" };
    for (const char *path : paths) {
        ulkXmlText(document, path);
        ulkXmlLocalizedText(document, path, QStringLiteral("de_DE"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto document = newContainer();
    const bool complete
        = document->read(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    walk(document.get());
    search(document.get());
    const QString first = written(document.get());
    if (!complete)
        return 0;

    const auto copy = newContainer();
    if (!copy->read(first) || written(copy.get()) != first)
        std::abort();
    return 0;
}
