"""Plain text from the documentation formats the benchmark corpora are built from: roff (man pages),
reStructuredText and HTML, as paragraphs; and the corpora's own simple sentence split. The
library's sentence splitters are not used on purpose: the corpora must not change when its
splitting rules do."""
import html.parser
import re

# --- roff ---------------------------------------------------------------------------------------
ROFF_ESCAPES = [
    (re.compile(r"\\f(\[[^\]]*\]|\(..|.)"), ""),      # font changes
    (re.compile(r"\\s[+-]?\d+"), ""),                    # size changes
    (re.compile(r"\\\(em|\\\(en"), "—"),
    (re.compile(r"\\\(aq"), "'"),
    (re.compile(r"\\\((lq|rq|dq)"), '"'),
    (re.compile(r"\\\(..|\\\[[^\]]*\]"), ""),           # other named characters
    (re.compile(r"\\[-]"), "-"),
    (re.compile(r"\\[e\\]"), "\\\\"),
    (re.compile(r"\\[&,/|^ ~0:%]"), ""),
    (re.compile(r"\\\*(\(..|\[[^\]]*\]|.)"), ""),        # strings
    (re.compile(r"\\n(\(..|\[[^\]]*\]|.)"), ""),         # registers
    (re.compile(r"\\c$"), ""),
]
CJK = re.compile(r"[\u3000-\u9fff\uff00-\uffef]")


def clean(s):
    """Whitespace runs as one space, trimmed; None for what is left shorter than 2 characters."""
    s = re.sub(r"\s+", " ", s).strip()
    return s if len(s) >= 2 else None


def roff_paragraphs(text):
    """The paragraphs of a man page, each a list of lines with the roff requests and escapes removed;
    a heading is a paragraph of its own."""
    para = []
    for line in text.split("\n"):
        if line.startswith(".\\\"") or line.startswith("'\\\"") or line.startswith("\\\""):
            continue
        if line.startswith(".") or line.startswith("'"):
            m = re.match(r"^[.'](B|I|BI|BR|IR|RB|RI|IB|SM|SB)\s+(.*)$", line)
            if m:
                line = m.group(2).replace('"', "")
            else:
                # any other request ends the paragraph; a heading's text is a line of its own
                if para:
                    yield para
                para = []
                m = re.match(r"^\.(SH|SS)\s+(.*)$", line)
                if m:
                    yield [m.group(2).replace('"', "")]
                continue
        for pattern, replacement in ROFF_ESCAPES:
            line = pattern.sub(replacement, line)
        if line.strip() == "":
            if para:
                yield para
            para = []
            continue
        para.append(line.strip())
    if para:
        yield para


def join_lines(lines):
    """The lines of a paragraph as one text: a space between them, none between two CJK characters."""
    text = ""
    for line in lines:
        if not line:
            continue
        if text and not (CJK.match(text[-1]) and CJK.match(line[0])):
            text += " "
        text += line
    return text


# --- sentences -----------------------------------------------------------------------------------
SENTENCE_END = re.compile(r"(?<=。)|(?<=[.!?])\s+(?=[A-Z])")


def split_sentences(text):
    """Cuts a paragraph after every "。" and after ". ", "! ", "? " followed by a capital letter; the
    paragraph's end ends a sentence too. Blank and one-character pieces are dropped."""
    for piece in SENTENCE_END.split(text):
        s = clean(piece)
        if s:
            yield s


# --- reStructuredText ----------------------------------------------------------------------------
RST_ADORNMENT = re.compile(r"^\s*([=\-~^\"'`#*+.:_<>])\1{2,}\s*$")
RST_TABLE_BORDER = re.compile(r"^\s*[+=][-+=| ]*$")
RST_DIRECTIVE = re.compile(r"^(\s*)\.\.\s")
RST_SKIPPED_DIRECTIVES = {
    "code-block", "code", "sourcecode", "literalinclude", "highlight", "doctest", "testcode", "testsetup",
    "testcleanup", "testoutput", "productionlist", "toctree", "image", "figure", "include", "raw", "math",
    "graphviz", "kernel-doc", "kernel-abi", "kernel-feat", "kernel-include", "csv-table", "parsed-literal",
    "only", "ifconfig", "contents", "sectnum", "autosummary", "autofunction", "automodule",
    "autoclass", "index", "moduleauthor", "sectionauthor", "program", "audit-event",
    "audit-event-table", "availability",
}
RST_OPTION = re.compile(r"^\s+:[\w-]+:(\s|$)")
RST_LIST_ITEM = re.compile(r"^\s*(?:[-*+•]|#\.|\d+[.)]|\(\d+\)|[a-zA-Z][.)])\s+")
RST_INLINE = [
    (re.compile(r":[\w:+.-]+:`([^`<]*?)\s*<[^`>]*>`"), r"\1"),   # :role:`text <target>`
    (re.compile(r":[\w:+.-]+:`~?([^`]*)`"), r"\1"),              # :role:`text`
    (re.compile(r"`([^`<]*?)\s*<[^`>]*>`__?"), r"\1"),            # `text <url>`_
    (re.compile(r"``([^`]*)``"), r"\1"),                          # ``literal``
    (re.compile(r"`([^`]*)`_{0,2}"), r"\1"),                      # `text`_ and `text`
    (re.compile(r"\*\*([^*]+)\*\*"), r"\1"),
    (re.compile(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])"), r"\1"),
    (re.compile(r"\|([\w -]+)\|"), r"\1"),                        # substitutions
    (re.compile(r"\\(.)"), r"\1"),
]


def rst_inline(line):
    for pattern, replacement in RST_INLINE:
        line = pattern.sub(replacement, line)
    return line


def stripped_option(line, para):
    """Whether the line is a directive's option (":noindex:" under its first line)."""
    return not para and RST_OPTION.match(line) is not None


def indent_of(line):
    return len(line) - len(line.lstrip(" \t"))


def rst_paragraphs(text):
    """The prose paragraphs of a reStructuredText document, each a list of lines with the inline
    markup removed. Literal blocks (after "::"), code directives, comments and table borders are
    left out; a title and every list item are paragraphs of their own, a table row is one too."""
    para = []
    skip_deeper_than = None   # inside a literal block or a skipped directive: its indentation
    literal_next = False      # the paragraph just ended with "::"
    previous_indent = 0
    for raw in text.split("\n"):
        line = raw.expandtabs(8).rstrip()
        if skip_deeper_than is not None:
            if line.strip() == "" or indent_of(line) > skip_deeper_than:
                continue
            skip_deeper_than = None
        if line.strip() == "":
            if para:
                yield para
                literal_next = para[-1].endswith("::")
                para = []
            continue
        indent = indent_of(line)
        if literal_next and indent > previous_indent:
            # the literal block that the last paragraph announced
            skip_deeper_than = previous_indent
            literal_next = False
            continue
        literal_next = False
        directive = RST_DIRECTIVE.match(line)
        if directive:
            if para:
                yield para
                para = []
            body = line[directive.end():].strip()
            named = re.match(r"^([\w:-]+)::", body)
            if named is None:
                # a footnote keeps its text; a comment or a link target carries no prose
                footnote = re.match(r"^\[[^\]]+\]\s+(.*)$", body)
                if footnote:
                    para = [rst_inline(footnote.group(1))]
                elif not body.startswith("_"):
                    skip_deeper_than = indent
            elif named.group(1).split(":")[-1] in RST_SKIPPED_DIRECTIVES:
                skip_deeper_than = indent
            # the content of any other directive (a note, a function's description) is prose; its
            # own line and its options are not
            continue
        if stripped_option(line, para):
            continue
        if RST_ADORNMENT.match(line) or RST_TABLE_BORDER.match(line):
            if para:
                yield para   # the title above an underline
                para = []
            continue
        stripped = line.strip()
        if stripped.startswith("|"):
            if para:
                yield para
                para = []
            row = clean(rst_inline(stripped.replace("|", " ")))
            if row:
                yield [row]
            continue
        item = RST_LIST_ITEM.match(line)
        if item and para:
            yield para
            para = []
        if item:
            stripped = line[item.end():].strip()
        previous_indent = indent
        para.append(rst_inline(stripped))
    if para:
        yield para


def finish_literal(paragraphs):
    """rst_paragraphs's paragraphs with a closing "::" turned into ":" (a literal block follows)."""
    for para in paragraphs:
        if para and para[-1].endswith("::"):
            para = para[:-1] + [para[-1][:-1]]
        yield para


# --- HTML ----------------------------------------------------------------------------------------
HTML_BLOCKS = {"p", "div", "li", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5", "h6", "table",
               "tr", "td", "th", "br", "blockquote", "title", "caption", "section", "body", "hr", "figure"}
HTML_SKIPPED = {"pre", "script", "style", "head"}


class HtmlParagraphs(html.parser.HTMLParser):
    """Collects the text of an HTML page as paragraphs, cut at block elements; code listings,
    scripts and the navigation bars above and below the page (class navheader and navfooter) are
    left out."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.paragraphs = []
        self.current = []
        self.skipping = []   # the open elements whose content is skipped

    def flush(self):
        text = "".join(self.current)
        self.current = []
        if text.strip():
            self.paragraphs.append(text)

    def handle_starttag(self, tag, attrs):
        if tag in HTML_BLOCKS:
            self.flush()
        classes = (dict(attrs).get("class") or "").split()
        if self.skipping:
            if tag == self.skipping[-1][0]:
                self.skipping[-1][1] += 1
        elif tag in HTML_SKIPPED or "navheader" in classes or "navfooter" in classes:
            self.skipping.append([tag, 1])

    def handle_endtag(self, tag):
        if self.skipping:
            if tag == self.skipping[-1][0]:
                self.skipping[-1][1] -= 1
                if self.skipping[-1][1] == 0:
                    self.skipping.pop()
            return
        if tag in HTML_BLOCKS:
            self.flush()

    def handle_data(self, data):
        if not self.skipping:
            self.current.append(data)

    def close(self):
        super().close()
        self.flush()


def html_paragraphs(text):
    parser = HtmlParagraphs()
    parser.feed(text)
    parser.close()
    return parser.paragraphs


# --- POD (Perl's documentation) -----------------------------------------------------------------
POD_ENTITIES = {"lt": "<", "gt": ">", "verbar": "|", "sol": "/", "quot": '"', "amp": "&", "apos": "'"}
POD_SIMPLE_CODE = re.compile(r"[A-Z]<([^<>]*)>")
POD_WIDE_CODE = re.compile(r"[A-Z]<<+\s+(.*?)\s+>>+")


def pod_inline(text):
    """The text of a POD paragraph with its formatting codes (B<...>, L<text|target>, E<gt>...)
    replaced by what they show."""
    def code(m):
        letter, inner = m.group(0)[0], m.group(1)
        if letter == "E":
            if re.fullmatch(r"0[xX][0-9a-fA-F]+", inner):
                return chr(int(inner, 16))
            if re.fullmatch(r"0[0-7]+", inner):
                return chr(int(inner, 8))
            if inner.isdigit():
                return chr(int(inner))
            return POD_ENTITIES.get(inner, "")
        if letter in "XZ":
            return ""
        if letter == "L":
            inner = inner.split("|", 1)[0] if "|" in inner else inner.split("/")[-1].strip('"')
        return inner
    text = POD_WIDE_CODE.sub(lambda m: m.group(1), text)
    previous = None
    while previous != text:
        previous = text
        text = POD_SIMPLE_CODE.sub(code, text)
    return text


def pod_paragraphs(text):
    """The prose paragraphs of a POD document, each a list of lines: headings and list items on
    their own, verbatim (indented) paragraphs and =begin/=for blocks left out."""
    in_pod = False
    skipping_block = False
    for block in re.split(r"\n[ \t]*\n", text):
        if not block.strip():
            continue
        first = block.lstrip("\n")
        if first.startswith("="):
            command = first.split(None, 1)
            name = command[0]
            rest = command[1] if len(command) > 1 else ""
            if name == "=cut":
                in_pod = False
                continue
            in_pod = True
            if name == "=begin":
                skipping_block = True
            elif name == "=end":
                skipping_block = False
            elif name.startswith("=head") or name == "=item":
                rest = re.sub(r"^[*]\s*|^\d+\.?\s*", "", rest.strip()) if name == "=item" else rest
                if rest.strip():
                    yield [pod_inline(line.strip()) for line in rest.split("\n") if line.strip()]
            continue
        if not in_pod or skipping_block or first[:1] in (" ", "\t"):
            continue
        yield [pod_inline(line.strip()) for line in first.split("\n") if line.strip()]
