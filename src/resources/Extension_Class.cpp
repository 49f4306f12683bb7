/*
 * Reads and writes an extension package record. The field templates run with either a
 * CStreamReader or a CStreamWriter, so both directions share one field order. After the fields,
 * LoadRecord normalises each function, decodes the file-data block with SubstituteBytes keyed by
 * its first int, then walks the files in order. Library and other files are written into the
 * package folder, and script files are parsed into function code. WriteRecord builds the same
 * block the other way: the seed, then one compressed block for each file not of kind 3.
 */
#include "resources/Extension_Class.h"

#include "code/Variable_Class.h"
#include "data/Support_Stream.h"
#include "platform/Platform_File.h"

namespace {

// The field lists of the package's record up to its file data (see CStreamReader). A
// function, constant or file of another version is left empty, and reading goes on.
template <typename V>
void FunctionFields(V& v, CExtensionFunction& f) {
    if (!v.Expect(CExtensionPackage::kVersion)) return;
    v.String(f.name);
    v.String(f.externalName);
    v.Int(f.callingConvention);
    v.Int(f.id);
    v.Int(f.argumentCount);
    // All 17 argument types are stored whatever argumentCount says.
    for (int32_t& t : f.argumentTypes) v.Int(t);
    v.Int(f.resultType);
}

template <typename V>
void ConstantFields(V& v, CExtensionConstant& c) {
    if (!v.Expect(CExtensionPackage::kVersion)) return;
    v.String(c.name);
    v.String(c.valueText);
}

template <typename V>
void FileFields(V& v, CExtensionFile& f) {
    if (!v.Expect(CExtensionPackage::kVersion)) return;
    v.String(f.fileName);
    v.Int(f.kind);
    v.String(f.initFunction);
    v.String(f.finalFunction);
    v.List(f.functions, 4);
    for (CExtensionFunction& fn : f.functions) FunctionFields(v, fn);
    v.List(f.constants, 4);
    for (CExtensionConstant& c : f.constants) ConstantFields(v, c);
}

template <typename V>
bool PackageFields(V& v, CExtensionPackage& p) {
    // Only a wrong package version stops the read; a wrong version inside a file, function or
    // constant leaves that entry at its defaults.
    if (!v.Expect(CExtensionPackage::kVersion)) return false;
    v.String(p.name);
    v.String(p.folderName);
    v.List(p.files, 4);
    for (CExtensionFile& f : p.files) FileFields(v, f);
    return true;
}

}  // namespace

std::string CExtensionPackage::FolderPath(const std::string& tempDir) const {
    return Platform::JoinPath(tempDir, Platform::ConfinedPath(folderName));
}

bool CExtensionPackage::LoadRecord(CStream& s, const std::string& tempDir) {
    CStreamReader reader(s);
    if (!PackageFields(reader, *this)) return false;

    for (CExtensionFile& f : files) {
        for (CExtensionFunction& fn : f.functions) {
            // Result type 1 stays a string; any other stored value, 0 or 3 included, becomes 2.
            if (fn.resultType != 1) fn.resultType = 2;  // anything but a string is a real
            fn.name = TrimBlanks(fn.name);
            fn.externalName = TrimBlanks(fn.externalName);
            if (fn.externalName.empty()) fn.externalName = fn.name;
            // With five or more arguments every stored argument type is replaced by 2.
            if (fn.argumentCount >= 5) fn.argumentTypes.fill(2);
        }
    }

    CStream data = s.ReadBlock();
    if (data.Size() >= 4) {
        data.Seek(0);
        int32_t seed = data.ReadInt();
        // The first int of the block is the seed for the in-place substitution; reading then
        // resumes at offset 4, past the seed. A block shorter than 4 bytes is not decoded.
        SubstituteBytes(data, seed, 5, 0);
        data.Seek(4);
    }
    const std::string folder = FolderPath(tempDir);
    Platform::CreateDirectories(folder);
    for (CExtensionFile& f : files) {
        // Kind 3 files have no stored content (WriteRecord writes none for them), so skipping them
        // keeps the compressed blocks aligned with the files.
        if (f.kind == 3) continue;
        // The block is read for every other kind, even one whose content is then dropped, so that
        // the next file still gets its own block.
        CStream content = data.ReadCompressedBlock();
        if (f.kind == 1 || f.kind == 4) {
            // The file name passes through ConfinedPath before it is joined to the package folder.
            std::string target = Platform::JoinPath(folder, Platform::ConfinedPath(f.fileName));
            Platform::CreateDirectories(Platform::DirectoryOf(target));
            Platform::WriteFile(target, content.Data(), static_cast<size_t>(content.Size()));
        } else if (f.kind == 2) {
            f.scriptBytes = content.Bytes();
            ParseExtensionScriptFile(f, f.scriptBytes);
        }
    }
    return true;
}

void CExtensionPackage::WriteRecord(CStream& s, const std::vector<std::vector<uint8_t>>& contents, int32_t seed) const {
    CStreamWriter writer(s);
    // The same template also fills a package when reading, hence the non-const parameter.
    PackageFields(writer, const_cast<CExtensionPackage&>(*this));
    CStream data;
    data.WriteInt(seed);
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].kind == 3) continue;
        // A file with no entry in contents is written as an empty block.
        data.WriteCompressedBlock(CStream(i < contents.size() ? contents[i] : std::vector<uint8_t>{}));
    }
    SubstituteBytes(data, seed, 5, 0, false);
    s.WriteBlock(data);
}

void ParseExtensionScriptFile(CExtensionFile& file, const std::vector<uint8_t>& bytes) {
    // Every function's code is cleared first, so a function with no matching section ends with
    // empty code.
    for (CExtensionFunction& fn : file.functions) fn.code.clear();
    // Lines end with a carriage return; a line feed alone (a file written on Linux) ends one too.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        // CR ends a line; LF ends one only when it does not follow a CR, so "a\r\nb" and "a\nb"
        // both give "a" and "b".
        if (b == 13 || (b == 10 && (i == 0 || bytes[i - 1] != 13))) lines.emplace_back();
        else if (b != 10) lines.back() += static_cast<char>(b);
    }
    // A trailing line end leaves an empty last entry ("x\r" gives "x" and ""), which is dropped.
    // Empty input gives no lines at all.
    if (lines.back().empty()) lines.pop_back();  // nothing after the last line end

    std::string scriptName, code;
    bool inScript = false;
    // Assigns the gathered code to every function whose external name matches. A later section
    // with the same name overwrites an earlier one.
    auto finish = [&] {
        if (!inScript) return;
        for (CExtensionFunction& fn : file.functions)
            if (fn.externalName == scriptName) fn.code = code;
    };
    for (const std::string& line : lines) {
        // "#define" counts only at the very start of a line, and the rest of the line, trimmed, is
        // the name: "#define  foo " gives "foo". Lines before the first section are ignored.
        if (line.compare(0, 7, "#define") == 0) {
            finish();
            inScript = true;
            scriptName = TrimBlanks(line.substr(7));
            code.clear();
        } else if (inScript) {
            // Lines are joined with CR LF, with no line end after the last line.
            if (!code.empty()) code += "\r\n";
            code += line;
        }
    }
    finish();
}
