// Reading documents into a node tree through expat.

#include "ulkxmldata.h"
#include "ulkxmlelement.h"
#include "ulkxmlnode.h"

#include "ulklog.h"
#include "ulktexthelpers.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QTextStream>

#include <expat.h>

#include <memory>
#include <type_traits>

namespace {

// Bytes read and handed to expat per call.
constexpr int blockSize = 8192;

struct ParserDeleter
{
    // Frees the parser whenever the owning pointer goes away, including on every early return of
    // read().
    void operator()(XML_Parser parser) const
    {
        XML_ParserFree(parser);
    }
};

using ParserPointer = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

struct ReadState
{
    // current is the node that new elements and text attach to; openData is the text node that
    // later pieces extend. openData is reset at every tag, so text on either side of an element
    // makes separate nodes.
    TUlkXmlNode *current;
    TUlkXmlData *openData;
};

void XMLCALL startElement(void *userData, const XML_Char *name, const XML_Char **attributes)
{
    auto *state = static_cast<ReadState *>(userData);
    // The constructor attaches the element to current, so it is indexed under its decoded tag.
    auto *element = new TUlkXmlElement(state->current, ulkDecodeUtf8Piece(name));
    // expat hands the attributes over as name/value pairs, ending with a null name.
    for (const XML_Char **pair = attributes; pair[0]; pair += 2)
        element->setAttribute(ulkDecodeUtf8Piece(pair[0]), ulkDecodeUtf8Piece(pair[1]));
    state->current = element;
    state->openData = nullptr;
}

void XMLCALL endElement(void *userData, const XML_Char *)
{
    auto *state = static_cast<ReadState *>(userData);
    // expat keeps the tags balanced, so this steps back to the node that was current before the
    // matching start tag.
    state->current = state->current->parent();
    state->openData = nullptr;
}

// expat may deliver one run of text in several pieces; they make one node.
// A piece may begin with U+FEFF (after an entity or a ">", or as a character
// reference); the document's own byte-order mark never reaches here.
void XMLCALL characterData(void *userData, const XML_Char *data, int length)
{
    auto *state = static_cast<ReadState *>(userData);
    const QString text = ulkDecodeUtf8Piece(QByteArrayView(data, length));
    if (state->openData)
        state->openData->appendText(text);
    else
        state->openData = new TUlkXmlData(state->current, text);
}

bool reportParseError(XML_Parser parser)
{
    const XML_Error code = XML_GetErrorCode(parser);
    ulkLogInstance()->error(QStringLiteral("XML parse error at line %1, column %2: %3")
                                .arg(QString::number(XML_GetCurrentLineNumber(parser)),
                                    QString::number(XML_GetCurrentColumnNumber(parser)),
                                    QString::fromUtf8(XML_ErrorString(code))));
    // Answers false so that callers can return its result directly.
    return false;
}

bool parseBlocks(XML_Parser parser, QIODevice *device)
{
    char buffer[blockSize];
    while (!device->atEnd()) {
        const qint64 length = device->read(buffer, blockSize);
        if (length < 0) {
            ulkLogInstance()->error(
                QStringLiteral("XML document unreadable: %1").arg(device->errorString()));
            return false;
        }
        // A read that gives nothing ends the loop as if at the end.
        if (length == 0)
            break;
        if (XML_Parse(parser, buffer, int(length), XML_FALSE) != XML_STATUS_OK)
            return reportParseError(parser);
    }
    // The final call with no bytes lets expat report a document that stops early, such as one with
    // an unclosed element.
    if (XML_Parse(parser, buffer, 0, XML_TRUE) != XML_STATUS_OK)
        return reportParseError(parser);
    return true;
}

} // namespace

bool TUlkXmlNode::read(QIODevice *device)
{
    if (!device || ulkIsNullXmlNode(this)) {
        ulkLogInstance()->error(QStringLiteral("XML document read without a device or a node"));
        return false;
    }
    // The parser decodes its input as UTF-8, which is why the string overload converts to UTF-8
    // first.
    const ParserPointer parser(XML_ParserCreate("utf-8"));
    if (!parser) {
        ulkLogInstance()->error(QStringLiteral("XML parser could not be created"));
        return false;
    }
    // The state lives on this frame; expat calls the handlers only during the parse calls made
    // before this returns.
    ReadState state { this, nullptr };
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), startElement, endElement);
    XML_SetCharacterDataHandler(parser.get(), characterData);
    return parseBlocks(parser.get(), device);
}

bool TUlkXmlNode::read(QTextStream &stream)
{
    if (stream.device())
        return read(stream.device());
    // A stream without a device holds its text in memory, which is read whole.
    return read(stream.readAll());
}

bool TUlkXmlNode::read(const QByteArray &document)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer);
}

bool TUlkXmlNode::read(const QString &document)
{
    return read(document.toUtf8());
}
