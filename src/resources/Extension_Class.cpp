#include "resources/Extension_Class.h"

#include "code/Variable_Class.h"
#include "data/Support_Stream.h"
#include "platform/Platform_File.h"

namespace {

void ReadFunction(CStream& s, CExtensionFunction& f) {
    if (s.ReadInt() != CExtensionPackage::kVersion) return;
    f.name = s.ReadString();
    f.externalName = s.ReadString();
    f.callingConvention = s.ReadInt();
    f.id = s.ReadInt();
    f.argumentCount = s.ReadInt();
    for (int32_t& t : f.argumentTypes) t = s.ReadInt();
    f.resultType = s.ReadInt();
    if (f.resultType != 1) f.resultType = 2;
}

void ReadConstant(CStream& s, CExtensionConstant& c) {
    if (s.ReadInt() != CExtensionPackage::kVersion) return;
    c.name = s.ReadString();
    c.valueText = s.ReadString();
}

void ReadFile(CStream& s, CExtensionFile& f) {
    if (s.ReadInt() != CExtensionPackage::kVersion) return;  // left empty
    f.fileName = s.ReadString();
    f.kind = s.ReadInt();
    f.initFunction = s.ReadString();
    f.finalFunction = s.ReadString();
    int32_t n = s.ReadInt();
    s.CheckCount(n, 4);
    f.functions.resize(static_cast<size_t>(n));
    for (CExtensionFunction& fn : f.functions) ReadFunction(s, fn);
    n = s.ReadInt();
    s.CheckCount(n, 4);
    f.constants.resize(static_cast<size_t>(n));
    for (CExtensionConstant& c : f.constants) ReadConstant(s, c);
}

}  // namespace

std::string CExtensionPackage::FolderPath(const std::string& tempDir) const {
    return Platform::JoinPath(tempDir, Platform::ConfinedPath(folderName));
}

bool CExtensionPackage::LoadRecord(CStream& s, const std::string& tempDir) {
    if (s.ReadInt() != kVersion) return false;
    name = s.ReadString();
    folderName = s.ReadString();
    int32_t n = s.ReadInt();
    s.CheckCount(n, 4);
    files.assign(static_cast<size_t>(n), CExtensionFile{});
    for (CExtensionFile& f : files) ReadFile(s, f);

    for (CExtensionFile& f : files) {
        for (CExtensionFunction& fn : f.functions) {
            fn.name = TrimBlanks(fn.name);
            fn.externalName = TrimBlanks(fn.externalName);
            if (fn.externalName.empty()) fn.externalName = fn.name;
            if (fn.argumentCount >= 5) fn.argumentTypes.fill(2);
        }
    }

    CStream data = s.ReadBlock();
    if (data.Size() >= 4) {
        data.Seek(0);
        int32_t seed = data.ReadInt();
        SubstituteBytes(data, seed, 5, 0);
        data.Seek(4);
    }
    const std::string folder = FolderPath(tempDir);
    Platform::CreateDirectories(folder);
    for (CExtensionFile& f : files) {
        if (f.kind == 3) continue;
        CStream content = data.ReadCompressedBlock();
        if (f.kind == 1 || f.kind == 4) {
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
    s.WriteInt(kVersion);
    s.WriteString(name);
    s.WriteString(folderName);
    s.WriteInt(static_cast<int32_t>(files.size()));
    for (const CExtensionFile& f : files) {
        s.WriteInt(kVersion);
        s.WriteString(f.fileName);
        s.WriteInt(f.kind);
        s.WriteString(f.initFunction);
        s.WriteString(f.finalFunction);
        s.WriteInt(static_cast<int32_t>(f.functions.size()));
        for (const CExtensionFunction& fn : f.functions) {
            s.WriteInt(kVersion);
            s.WriteString(fn.name);
            s.WriteString(fn.externalName);
            s.WriteInt(fn.callingConvention);
            s.WriteInt(fn.id);
            s.WriteInt(fn.argumentCount);
            for (int32_t t : fn.argumentTypes) s.WriteInt(t);
            s.WriteInt(fn.resultType);
        }
        s.WriteInt(static_cast<int32_t>(f.constants.size()));
        for (const CExtensionConstant& c : f.constants) {
            s.WriteInt(kVersion);
            s.WriteString(c.name);
            s.WriteString(c.valueText);
        }
    }
    CStream data;
    data.WriteInt(seed);
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].kind == 3) continue;
        data.WriteCompressedBlock(CStream(i < contents.size() ? contents[i] : std::vector<uint8_t>{}));
    }
    SubstituteBytes(data, seed, 5, 0, false);
    s.WriteBlock(data);
}

void ParseExtensionScriptFile(CExtensionFile& file, const std::vector<uint8_t>& bytes) {
    for (CExtensionFunction& fn : file.functions) fn.code.clear();
    std::vector<std::string> lines(1);
    for (uint8_t b : bytes) {
        if (b == 13) lines.emplace_back();
        else if (b != 10) lines.back() += static_cast<char>(b);
    }
    if (lines.back().empty()) lines.pop_back();  // nothing after the last line end

    std::string scriptName, code;
    bool inScript = false;
    auto finish = [&] {
        if (!inScript) return;
        for (CExtensionFunction& fn : file.functions)
            if (fn.externalName == scriptName) fn.code = code;
    };
    for (const std::string& line : lines) {
        if (line.compare(0, 7, "#define") == 0) {
            finish();
            inScript = true;
            scriptName = TrimBlanks(line.substr(7));
            code.clear();
        } else if (inScript) {
            if (!code.empty()) code += "\r\n";
            code += line;
        }
    }
    finish();
}
