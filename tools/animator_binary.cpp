// Converts a text animator file (one ANIMATOR element) into the binary "ban" form.
//
//   animator_binary <animator.xml> <animator.ban>
//
// The binary form carries a subset of the text form: sprite ("sprite", "3dsprite"), text and
// dynamic-object models with their position, scale, angle and transparency (sprites also their
// texture and centre, texts their text, box and size); "1d" and "2d" functions with their
// handle, linear and cycle flags and key points; events with their time and id and SET_VALUE
// (a constant), SET_ANIMATION and UNHANDLE items. Anything in the file that would change the
// loaded animator and has no binary form (another model type, a text colour, a function's
// speed_k, a 2d cyclic curve, a DEACTIVATE_ANIM item, ...) stops the conversion with a message
// naming it, so a converted file always loads into the animator its text form gives. Elements
// and attributes the loader ignores are ignored here as well.
//
// The output is written only when the whole file converted.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/binary.h"
#include "foundation/tinyxml_node.h"
#include "foundation/utilities.h"
#include "foundation/xml_loader.h"
#include "foundation/xml_node.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: animator_binary <animator.xml> <animator.ban>\n");
    return 2;
}

class CConverter {
public:
    bool Animator(TXmlNode& animator);
    const SBinary& Output() const { return out_; }
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& message) {
        if (error_.empty()) error_ = message;
        return false;
    }
    // Refuses an attribute whose value would change the loaded object (any value but the ones
    // listed as harmless).
    bool Refuse(TXmlNode& node, const std::string& where, const char* attribute,
                std::initializer_list<const char*> harmless = {""}) {
        const std::string value = node.GetAttribute(attribute);
        for (const char* allowed : harmless)
            if (value == allowed) return true;
        return Fail(where + ": " + attribute + "=\"" + value + "\" has no binary form");
    }

    void Byte(std::uint8_t value) { out_.Write(&value, 1); }
    void Float(float value) {
        std::uint8_t bytes[4];
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        out_.Write(bytes, 4);
    }
    void Absent() { Byte(1); }
    void OptionalString(const std::string& text) {
        Byte(0);
        out_.WriteString(text);
    }
    // An attribute that the text loader applies only when it is not empty.
    void OptionalFloat(TXmlNode& node, const char* attribute) {
        const std::string text = node.GetAttribute(attribute);
        if (text.empty()) return Absent();
        Byte(0);
        Float(StringToFloat(text));
    }
    void OptionalShort(std::int16_t value) {
        Byte(0);
        out_.WriteWord(static_cast<std::uint16_t>(value));
    }
    void OptionalShort(const std::string& text) {
        if (text.empty()) return Absent();
        OptionalShort(static_cast<std::int16_t>(StringToInt(text)));
    }
    void Transform(TXmlNode& node) {
        for (const char* attribute : {"x", "y", "scale", "angle", "trans"}) OptionalFloat(node, attribute);
    }

    bool Model(TXmlNode& node);
    bool Animation(TXmlNode& node);
    bool Function(TXmlNode& node, const std::string& where);
    bool Event(TXmlNode& node, const std::string& where);

    SBinary out_;
    std::string error_;
};

bool CConverter::Model(TXmlNode& node) {
    const std::string type = node.GetAttribute("type");
    const std::string id = node.GetAttribute("id");
    const std::string where = node.GetName() + " \"" + id + "\"";
    if (type == "sprite" || type == "3dsprite") {
        if (!Refuse(node, where, "rend_type", {"", "normal"}) || !Refuse(node, where, "twice", {"", "false"}) ||
            !Refuse(node, where, "hor_flip", {"", "false"}) || !Refuse(node, where, "vert_flip", {"", "false"}))
            return false;
        Byte(1);
        Byte(1);
        out_.WriteString(id);
        const std::string texture = node.GetAttribute("texture");
        if (texture.empty()) {
            Absent();
        } else {
            OptionalString(texture);
        }
        Transform(node);
        Byte(0);  // a byte the reader skips
        // The text loader takes the centre only with a texture and a "cent_x".
        if (!texture.empty() && !node.GetAttribute("cent_x").empty()) {
            OptionalShort(static_cast<std::int16_t>(StringToInt(node.GetAttribute("cent_x"))));
            OptionalShort(static_cast<std::int16_t>(StringToInt(node.GetAttribute("cent_y"))));
        } else {
            Absent();
            Absent();
        }
        return true;
    }
    if (type == "text") {
        for (const char* attribute : {"texture_id", "red", "green", "blue", "alpha", "wrap", "auto_size", "font",
                                      "align_x", "align_y", "label"})
            if (!Refuse(node, where, attribute)) return false;
        if (!Refuse(node, where, "debug", {"", "false"})) return false;
        Byte(1);
        Byte(2);
        out_.WriteString(id);
        OptionalString(node.GetAttribute("text"));  // the binary reader's default text is not empty
        Transform(node);
        const std::string width = node.GetAttribute("width");
        const std::string height = node.GetAttribute("height");
        OptionalShort(width.empty() ? node.GetAttribute("w") : width);
        OptionalShort(height.empty() ? node.GetAttribute("h") : height);
        OptionalShort(node.GetAttribute("size"));
        Absent();
        Absent();
        return true;
    }
    if (type == "dynamic_object") {
        Byte(1);
        Byte(3);
        out_.WriteString(id);
        Absent();  // the text form names no descriptor
        Transform(node);
        for (int i = 0; i < 4; ++i) Absent();
        return true;
    }
    return Fail(where + ": the model type \"" + type + "\" has no binary form");
}

bool CConverter::Function(TXmlNode& node, const std::string& where) {
    const std::string type = node.GetAttribute("type");
    const std::string name = node.GetAttribute("name");
    const std::string here = where + ", FUNC \"" + name + "\"";
    if (type != "1d" && type != "2d") return Fail(here + ": the function type \"" + type + "\" has no binary form");
    const std::string speed = node.GetAttribute("speed_k");
    if (!speed.empty() && StringToFloat(speed) != 1.0f) return Refuse(node, here, "speed_k");
    const std::string timeshift = node.GetAttribute("timeshift");
    if (timeshift == "random" || StringToFloat(timeshift) != 0.0f) return Refuse(node, here, "timeshift");
    const bool cycle = node.GetAttribute("cycle") == "true";
    // A 2d curve read from text closes on itself when cyclic; the binary form has no such flag.
    if (type == "2d" && cycle) return Refuse(node, here, "cycle");
    const bool linear = type == "1d" ? node.GetAttribute("linear") == "true" : !node.GetAttribute("linear").empty();

    Byte(2);
    out_.WriteString(name);
    Byte(type == "1d" ? 1 : 2);
    out_.WriteString(node.GetAttribute("handle"));
    Byte(0);
    Byte(linear ? 1 : 0);
    Byte(0);
    Byte(cycle ? 1 : 0);
    TXmlNode* point = nullptr;
    while (node.NextChild(point)) {
        if (!point->IsName("POINT")) continue;
        Byte(1);
        Float(StringToFloat(point->GetAttribute("t")));
        if (type == "1d") {
            Float(StringToFloat(point->GetAttribute("val")));
        } else {
            Float(StringToFloat(point->GetAttribute("x")));
            Float(StringToFloat(point->GetAttribute("y")));
        }
        OptionalFloat(*point, "k");
    }
    Byte(0);
    return true;
}

bool CConverter::Event(TXmlNode& node, const std::string& where) {
    const std::string here = where + ", EVENT \"" + node.GetAttribute("id") + "\"";
    if (!Refuse(node, here, "cycle", {"", "false"})) return false;
    Byte(1);
    Float(StringToFloat(node.GetAttribute("t")));
    OptionalString(node.GetAttribute("id"));
    TXmlNode* item = nullptr;
    while (node.NextChild(item)) {
        const std::string id = item->GetAttribute("id");
        if (item->IsName("SET_VALUE")) {
            std::string path = item->GetAttribute("handler");
            if (path.empty()) path = item->GetAttribute("handle");
            if (path.empty()) path = item->GetAttribute("h");
            Byte(1);
            out_.WriteString(path);
            OptionalString(id);
            if (item->GetAttribute("type") == "2d") {
                Byte(2);
                Float(StringToFloat(item->GetAttribute("x")));
                Float(StringToFloat(item->GetAttribute("y")));
                continue;
            }
            // As the text loader reads it: a number is a constant, other text names a source.
            const std::string text = item->GetAttribute("value");
            const float number = StringToFloat(text);
            if (number == 0.0f && text != "0" && text != "0.0")
                return Fail(here + ": a SET_VALUE from the handle \"" + text + "\" has no binary form");
            Byte(1);
            Float(number);
        } else if (item->IsName("SET_ANIMATION")) {
            Byte(2);
            out_.WriteString(item->GetAttribute("anim"));
            OptionalString(id);
            Byte(0);
            Byte(item->GetAttribute("no_set").empty() ? 0 : 1);
        } else if (item->IsName("UNHANDLE")) {
            Byte(3);
            out_.WriteString(item->GetAttribute("handler"));
            OptionalString(id);
        } else if (item->IsName("DEACTIVATE_ANIM") || item->IsName("PUSH_MODEL")) {
            return Fail(here + ": " + item->GetName() + " has no binary form");
        }
    }
    Byte(0);
    return true;
}

bool CConverter::Animation(TXmlNode& node) {
    const std::string name = node.GetAttribute("name");
    const std::string where = "ANIMATION \"" + name + "\"";
    Byte(2);
    out_.WriteString(name);
    OptionalString(node.GetAttribute("active_func"));
    Byte(0);
    Byte(node.GetAttribute("no_set_curr").empty() ? 0 : 1);
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (child->IsName("FUNC")) {
            if (!Function(*child, where)) return false;
        } else if (child->IsName("EVENT")) {
            if (!Event(*child, where)) return false;
        }
    }
    Byte(0);
    return true;
}

bool CConverter::Animator(TXmlNode& animator) {
    TXmlNode* child = nullptr;
    while (animator.NextChild(child)) {
        bool converted = true;
        if (child->IsName("MODEL") || child->IsName("CLIP")) {
            converted = Model(*child);
        } else if (child->IsName("ANIMATION")) {
            converted = Animation(*child);
        }
        if (!converted) {
            animator.ReleaseChild();
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::FILE* probe = std::fopen(input.c_str(), "rb");
    if (probe == nullptr) {
        std::fprintf(stderr, "animator_binary: cannot read %s\n", input.c_str());
        return 1;
    }
    std::fclose(probe);
    XmlNode text;
    text.LoadFile(input);
    TXmlNode document("file");
    ConvertXmlToBinary(document, text);
    document.Finalize();

    // One ANIMATOR element: with several, what the game keeps depends on how it loads the file.
    int animators = 0;
    TXmlNode* element = nullptr;
    while (document.NextChild(element)) animators += element->IsName("ANIMATOR") ? 1 : 0;
    if (animators != 1) {
        std::fprintf(stderr, "animator_binary: %s holds %d ANIMATOR elements, not one (or is not XML)\n",
                     input.c_str(), animators);
        return 1;
    }
    CConverter converter;
    while (document.NextChild(element)) {
        if (element->IsName("ANIMATOR") && !converter.Animator(*element)) {
            std::fprintf(stderr, "animator_binary: %s: %s\n", input.c_str(), converter.Error().c_str());
            return 1;
        }
    }
    if (!converter.Output().SaveToFile(output)) {
        std::fprintf(stderr, "animator_binary: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("animator_binary: %s written\n", output.c_str());
    return 0;
}
