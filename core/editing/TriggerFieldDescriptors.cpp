/*
 * Builds the tables that describe a trigger to an editor: for each type text, its label and the
 * fields that go with it. Small helpers turn short rows into descriptors and variants, and a
 * shared wrapper makes a discriminator of a variant list. Sections get the Mac list; pages get the
 * same list with the page-only one appended. The accessors keep their results in function-local
 * statics, and the two kind accessors call the two type accessors, so everything is initialized on
 * demand in the right order.
 */
#include "core/editing/TriggerFieldDescriptors.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

namespace {

using Variant = RecordTypeDiscriminator::Variant;

// Every trigger member is optional, essential, authored, editable in the app and offered on
// all platforms; only the numbers of beacons and locations are bounded.
FieldDescriptor member(std::string key, std::string label, FieldValueKind kind, FieldDefault defaultValue,
                       std::string help, std::optional<NumericRange> range = std::nullopt) {
    // Members of FieldDescriptor not named here keep their default initializers, so changing those
    // defaults changes every trigger field.
    return FieldDescriptor{
        .key = std::move(key),
        .label = std::move(label),
        .kind = std::move(kind),
        .defaultValue = std::move(defaultValue),
        .help = std::move(help),
        .numericRange = std::move(range),
    };
}

// The "match" text that most trigger types consist of.
FieldDescriptor match(std::string label, std::string help) {
    // The key is shared by many types, so what its text means depends on the trigger's type.
    return member("match", std::move(label), FieldValueKind::text(), FieldDefault::none(), std::move(help));
}

EditingChoice plainChoice(std::string value, std::string label) {
    return EditingChoice{
        .value = std::move(value),
        .label = std::move(label),
    };
}

// The type text becomes the value of the choice, the same text that the trigger's "type" member
// holds.
Variant variant(std::string type, std::string label, std::vector<FieldDescriptor> subFields) {
    return Variant{.choice = plainChoice(std::move(type), std::move(label)), .subFields = std::move(subFields)};
}

// A VPN trigger has no fields, so its type alone describes it. The display variant keeps the
// "match" key but offers two fixed texts; its default has to be the value of one of those choices,
// here "false".
std::vector<Variant> macContextVariants() {
    return {
        variant("app", "App",
                {match("Apps", "App names or bundle IDs. Separate several with |, such as Ghostty|iTerm2|Claude.")}),
        variant("space", "Desktop", {match("Desktops", "Desktop numbers. Separate several with |, such as 1|3.")}),
        variant(
            "process", "Terminal Process",
            {match("Processes", "Part of the name of the process running in the terminal. Separate several with |.")}),
        variant(
            "gitBranch", "Git Branch",
            {match("Branches", "Branch names, where * matches any text, such as feature/*. Separate several with |.")}),
        variant("workingDirectory", "Terminal Folder",
                {match("Folders", "Part of the terminal's current folder path. Separate several with |.")}),
        variant("windowTitle", "Window Title",
                {match("Titles", "Terminal window titles, where * matches any text. Separate several with |.")}),
        variant("wifi", "Wi-Fi Network", {match("Networks", "Wi-Fi network names. Separate several with |.")}),
        variant("display", "External Display",
                {member("match", "Display",
                        FieldValueKind::enumeration({plainChoice("true", "External display connected"),
                                                     plainChoice("false", "No external display")}),
                        FieldDefault::text("false"),
                        "Whether the trigger matches with an external display connected or with none.")}),
        variant("vpn", "VPN", {}),
        variant("audioOutput", "Audio Output",
                {match("Devices", "Part of the audio output device's name. Separate several with |.")}),
    };
}

// Proximity and radius are bounded only from below. Location is the one type here without "match";
// it has three numbers, none with a default.
std::vector<Variant> pageOnlyVariants() {
    return {
        variant("beacon", "Beacon",
                {match("Beacon ID", "host for your computer, or the beacon's UUID or 4- or 8-digit hex ID."),
                 member("proximity", "Proximity (m)", FieldValueKind::number(), FieldDefault::number(5),
                        "How close the beacon must be, in meters, 0.1 or more. Without one, 5 meters.",
                        NumericRange{.minimum = 0.1})}),
        variant(
            "geo", "Location",
            {member("lat", "Latitude", FieldValueKind::number(), FieldDefault::none(),
                    "The latitude of the area's center, from -90 to 90.", NumericRange{.minimum = -90, .maximum = 90}),
             member("lng", "Longitude", FieldValueKind::number(), FieldDefault::none(),
                    "The longitude of the area's center, from -180 to 180.",
                    NumericRange{.minimum = -180, .maximum = 180}),
             member("radius", "Radius (m)", FieldValueKind::number(), FieldDefault::none(),
                    "The area's radius in meters, 0.1 or more. An area under 100 meters counts as 100.",
                    NumericRange{.minimum = 0.1})}),
        variant("bluetooth", "Bluetooth Device",
                {match("Device", "Part of the name of a connected Bluetooth device.")}),
    };
}

// The new-record type has to be among the variants passed in. Both lists contain "app" because
// both begin with the Mac variants.
RecordTypeDiscriminator discriminator(std::vector<Variant> variants) {
    return RecordTypeDiscriminator{
        .key = std::string(TriggerFieldDescriptors::typeKey),
        .label = "Type",
        .help = "What the trigger watches. Changing it clears the trigger's other settings.",
        .variants = std::move(variants),
        .newRecordType = std::string(TriggerFieldDescriptors::newTriggerType),
    };
}

}  // namespace

const RecordTypeDiscriminator& TriggerFieldDescriptors::sectionTypes() {
    static const RecordTypeDiscriminator types = discriminator(macContextVariants());
    return types;
}

const RecordTypeDiscriminator& TriggerFieldDescriptors::pageTypes() {
    // The lambda runs once, at the first call, so the lists are joined a single time.
    static const RecordTypeDiscriminator types = [] {
        std::vector<Variant> variants = macContextVariants();
        // The temporary list lives until the end of this statement, so its variants can be moved
        // out instead of copied. Appending keeps the Mac types first and gives 10 + 3 = 13 types.
        std::ranges::move(pageOnlyVariants(), std::back_inserter(variants));
        return discriminator(std::move(variants));
    }();
    return types;
}

const FieldValueKind& TriggerFieldDescriptors::sectionKind() {
    // Calling sectionTypes() here completes that static before this one, so it is also destroyed
    // later. The empty first argument says that no sub-field is common to all types.
    static const FieldValueKind kind = FieldValueKind::records({}, sectionTypes());
    return kind;
}

const FieldValueKind& TriggerFieldDescriptors::pageKind() {
    static const FieldValueKind kind = FieldValueKind::records({}, pageTypes());
    return kind;
}

}  // namespace corvane
