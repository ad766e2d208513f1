/*
 * Exercises the configuration layers: lookup by dotted key in an in-memory layer, picking a file
 * format from a file name, and building a layer from a file. FileLayer tests write real files into
 * a temporary directory, including directories, a fifo and links, and check values, member order,
 * source, priority, error message, cause and trace output. Each build either returns a layer or
 * fails with one message and at most one cause. A last group feeds the TOML reader directly to
 * show where its nesting limit applies and where it does not.
 */
#include "config/layers.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/readers.hpp"
#include "core/diagnostics.hpp"
#include "tests/cpp/config/support.hpp"

namespace {

using config_test::members;
using config_test::TempDir;
using config_test::value;
using tavro::config::ConfigLayer;
using tavro::config::ConfigLayerSource;
using tavro::config::ConfigValue;
using tavro::config::FileFormat;
using tavro::config::FileLayer;
using tavro::config::InMemoryLayer;
namespace diag = tavro::core::diag;

// The whole key is first tried as a top-level member, which is why "a.b" finds "top-level" and not
// "nested". Otherwise the key is split on dots and walked through objects only. So a deeper member
// whose name holds a dot cannot be reached, array elements cannot be indexed, and an empty segment
// finds nothing.
TEST(ConfigLayerGetValue, TriesTheWholeKeyThenThePath) {
  const auto layer = InMemoryLayer(ConfigLayerSource::defaults())
                         .with_config_values(members(R"({
                           "cdk": {"network": "devnet", "rpc_urls": {"my.net": "u", "my": {"x": 1}},
                                   "list": [{"a": 1}]},
                           "a.b": "top-level",
                           "a": {"b": "nested"}
                         })"))
                         .build();
  struct Case {
    const char* key;
    std::optional<ConfigValue> expected;
  };
  const Case cases[] = {
      {"cdk.network", ConfigValue::string("devnet")},
      {"cdk.rpc_urls.my.net", std::nullopt},  // a path, never the member "my.net"
      {"cdk.rpc_urls.my.x", ConfigValue::integer(1)},
      {"a.b", ConfigValue::string("top-level")},
      {"cdk.list.0", std::nullopt},
      {"cdk.list.0.a", std::nullopt},
      {"cdk.network.x", std::nullopt},
      {"missing", std::nullopt},
      {"cdk.", std::nullopt},
      {"", std::nullopt},
      {"cdk.rpc_urls", value(R"({"my.net": "u", "my": {"x": 1}})")},
  };
  for (const auto& c : cases) {
    // get_value returns null when nothing matches, which is why expected values are compared only
    // after a non-null check.
    const auto* found = layer.get_value(c.key);
    if (c.expected) {
      ASSERT_NE(found, nullptr) << c.key;
      EXPECT_EQ(*found, *c.expected) << c.key;
    } else {
      EXPECT_EQ(found, nullptr) << c.key;
    }
  }
}

TEST(FileFormat, FollowsTheFileNamesExtension) {
  struct Case {
    const char* path;
    std::optional<FileFormat> expected;
  };
  // Only the last extension counts, compared without regard to case, and directory names are
  // ignored. A name that is nothing but the extension, like ".toml", has none, yet "..toml" is
  // read as TOML. A byte that is not UTF-8 in the extension yields none.
  const Case cases[] = {
      {"config.toml", FileFormat::Toml},
      {"config.TOML", FileFormat::Toml},
      {"dir.yaml/settings.YML", FileFormat::Yaml},
      {"a.b.json", FileFormat::Json},
      {"x.Yaml", FileFormat::Yaml},
      {".toml", std::nullopt},
      {"dir/.toml", std::nullopt},
      {"..toml", FileFormat::Toml},
      {"config", std::nullopt},
      {"config.", std::nullopt},
      {"config.ini", std::nullopt},
      {"config.toml.bak", std::nullopt},
      {"config.\xff", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto format = FileFormat::from_extension(c.path);
    EXPECT_EQ(format.has_value(), c.expected.has_value()) << c.path;
    if (format && c.expected) {
      // Formats are compared through their Kind.
      EXPECT_EQ(static_cast<FileFormat::Kind>(*format), static_cast<FileFormat::Kind>(*c.expected)) << c.path;
    }
  }
}

TEST(FileLayer, FileKindSourcesCarryTheLayersOwnPath) {
  TempDir dir;
  const auto path = dir.write("config.toml", "a = 1\n");
  // Builds a layer over the same file with the given source and returns the source it ends up
  // with.
  const auto built = [&](ConfigLayerSource source) {
    return FileLayer(path).with_source(std::move(source)).build().value().source;
  };
  EXPECT_EQ(FileLayer(path).build().value().source, ConfigLayerSource::user_file(path));
  // File-kind sources take the layer's own path in place of the one given, while text and default
  // sources are kept unchanged.
  EXPECT_EQ(built(ConfigLayerSource::user_file("/elsewhere")), ConfigLayerSource::user_file(path));
  EXPECT_EQ(built(ConfigLayerSource::path_kind4("/elsewhere")), ConfigLayerSource::path_kind4(path));
  EXPECT_EQ(built(ConfigLayerSource::text_kind7("words")), ConfigLayerSource::text_kind7("words"));
  EXPECT_EQ(built(ConfigLayerSource::defaults()), ConfigLayerSource::defaults());
}

TEST(FileLayer, ReadsEachFormatInOrder) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // An empty TOML file reads as an empty object. Members keep file order and are not sorted, so
  // "z" comes before "cdk". A repeated JSON key keeps its first place with its last value, giving
  // {"a": 3, "b": 2}.
  const Case cases[] = {
      {"empty.toml", "", "{}"},
      {"config.TOML", "a = 1\n[cdk]\nnetwork = \"devnet\"\n", R"({"a": 1, "cdk": {"network": "devnet"}})"},
      {"settings.YML", "z: 1\ncdk:\n  network: devnet\n", R"({"z": 1, "cdk": {"network": "devnet"}})"},
      {"c.json", R"( {"z": 1, "a": {"k": [1.5, null]}} )", R"({"z": 1, "a": {"k": [1.5, null]}})"},
      {"dup.json", R"({"a": 1, "b": 2, "a": 3})", R"({"a": 3, "b": 2})"},
  };
  for (const auto& c : cases) {
    const auto layer = FileLayer(dir.write(c.name, c.text)).build();
    ASSERT_TRUE(layer.has_value()) << c.name << ": " << layer.error().chain();
    EXPECT_EQ(ConfigValue::object(layer->values), value(c.expected)) << c.name;
  }
  // with_format overrides the name, so a file with no extension can still be read.
  const auto forced = FileLayer(dir.write("config", "a: 1\n")).with_format(FileFormat::Yaml).build();
  EXPECT_EQ(ConfigValue::object(forced.value().values), value(R"({"a": 1})"));
}

// Large objects find repeated keys through an index, small ones by search:
// either way the last value stands where the key first stood.
TEST(FileLayer, RepeatedKeysOfLargeJsonObjectsKeepTheirFirstPlace) {
  TempDir dir;
  // Counts range from small to large so that, per the comment above, both ways of finding a
  // repeated key run.
  for (const int members : {3, 16, 17, 40}) {
    std::string text = "{";
    std::string expected = "{";
    for (int i = 0; i < members; ++i) {
      text += fmt::format("\"k{}\": {}, ", i, i);
      expected += fmt::format("{}\"k{}\": {}", i == 0 ? "" : ", ", i, i == 1 ? -1 : i == members - 1 ? -2 : i);
    }
    // For 3 members the text is {"k0": 0, "k1": 1, "k2": 2, "k1": -1, "k2": {"x": 0, "x": [-2]},
    // "k2": -2} and the expected object is {"k0": 0, "k1": -1, "k2": -2}. The nested object with
    // its own repeat is replaced whole by the later -2.
    text += fmt::format("\"k1\": -1, \"k{}\": {{\"x\": 0, \"x\": [-2]}}, \"k{}\": -2}}", members - 1, members - 1);
    expected += "}";
    const auto layer = FileLayer(dir.write("large.json", text)).build();
    ASSERT_TRUE(layer.has_value()) << members << ": " << layer.error().chain();
    EXPECT_EQ(ConfigValue::object(layer->values), value(expected)) << members;
  }
}

TEST(FileLayer, ReportsEachBrokenFileWithItsPath) {
  TempDir dir;
  // A directory, a fifo and a link to /dev/zero all exist but are not regular files, so each must
  // fail without being read as a stream.
  std::filesystem::create_directory(dir.path() / "folder.toml");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.toml").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.json");
  // [a.a.a. ... .a] with 200000 full stops.
  std::string dotted(2 * 200000 + 3, 'a');
  // Dots go at every even index from 2 up to size - 3, giving the 200000 that the comment above
  // states.
  for (std::size_t i = 2; i + 2 < dotted.size(); i += 2) {
    dotted[i] = '.';
  }
  dotted.front() = '[';
  dotted[dotted.size() - 2] = ']';
  dotted.back() = '\n';
  std::string deep_array = "a = ";
  // 200 nested arrays, past the limit of 128.
  deep_array.append(200, '[').append(200, ']').append("\n");
  std::string dotted_quoted_key = "\"";
  // Quoted, these 200 dots are one key. The TomlReader test below shows the reader accepts it, so
  // this error comes from the later tree check.
  dotted_quoted_key.append(200, '.').append("\" = 1\n");

  struct Case {
    const char* name;
    std::string text;  // empty: leave the file as it is
    const char* message;  // "{}" stands for the file's path
    const char* cause;    // the cause's start; null when there is none
  };
  // A missing required file and an unknown format carry no cause, and the format is judged from
  // the name even when the content is valid. TOML refuses a repeated key, unlike JSON. YAML
  // refuses several documents, a root that is not a mapping, a null key and a NaN key. JSON
  // refuses blank text, trailing values, comments, 100000 open brackets and a number too large for
  // a double.
  const Case cases[] = {
      {"missing.toml", "", "Required config file does not exist: {}", nullptr},
      {"folder.toml", "", "Failed to read config file: {}", "Is a directory (os error 21)"},
      {"fifo.toml", "", "Failed to read config file: {}", "not a regular file"},
      {"zero.json", "", "Failed to read config file: {}", "not a regular file"},
      {"latin1.toml", "a = \"caf\xe9\"\n", "Failed to read config file: {}", "stream did not contain valid UTF-8"},
      {"config", "a = 1\n", "Could not determine file format for: {}", nullptr},
      {".toml", "a = 1\n", "Could not determine file format for: {}", nullptr},
      {"config.ini", "a = 1\n", "Could not determine file format for: {}", nullptr},
      {"syntax.toml", "a = 1\nb = [1,\n", "Failed to parse TOML config file: {}", "Error while parsing array"},
      {"twice.toml", "a = 1\na = 2\n", "Failed to parse TOML config file: {}", "Error while parsing key-value pair"},
      {"dotted.toml", dotted, "Failed to parse TOML config file: {}", "nesting deeper than 128 levels"},
      {"deep.toml", deep_array, "Failed to parse TOML config file: {}", "nesting deeper than 128 levels"},
      {"quoted.toml", dotted_quoted_key, "Failed to parse TOML config file: {}", "nesting deeper than 128 levels"},
      {"syntax.yaml", "a: [1, 2\n", "Failed to parse YAML config file: {}", "end of sequence flow not found"},
      {"two.yml", "a: 1\n---\nb: 2\n", "Failed to parse YAML config file: {}", "the text holds more than one"},
      {"scalar.yaml", "just text\n", "YAML root must be an object/mapping", nullptr},
      {"list.yaml", "- 1\n- 2\n", "YAML root must be an object/mapping", nullptr},
      {"empty.yaml", "\n", "YAML root must be an object/mapping", nullptr},
      {"nullkey.yaml", "~: 1\n", "key must be a string", nullptr},
      {"nankey.yaml", "a: {.nan: 1}\n", "float key must be finite (got NaN or +/-inf)", nullptr},
      {"empty.json", " ", "Failed to parse JSON config file: {}", "parse error at line 1, column 2"},
      {"syntax.json", "{\"a\": }", "Failed to parse JSON config file: {}", "parse error at line 1, column 7"},
      {"trailing.json", "{} {}", "Failed to parse JSON config file: {}", "parse error at line 1, column 4"},
      {"comment.json", "{} // no", "Failed to parse JSON config file: {}", "parse error"},
      {"deep.json", std::string(100000, '['), "Failed to parse JSON config file: {}",
       "nesting deeper than 128 levels"},
      {"overflow.json", "{\"a\": [1, 1e400]}", "Failed to parse JSON config file: {}",
       "number overflow parsing '1e400'"},
      {"list.json", "[1, 2]", "JSON root must be an object", nullptr},
      {"string.json", "\"text\"", "JSON root must be an object", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = dir.path() / c.name;
    // An empty text leaves the path as prepared above, or absent for "missing.toml".
    if (!c.text.empty()) {
      dir.write(c.name, c.text);
    }
    const auto result = FileLayer(path).build();
    ASSERT_FALSE(result.has_value()) << c.name;
    std::string expected = c.message;
    // The path is substituted as path.string(), so the message must print the same form.
    if (const auto at = expected.find("{}"); at != std::string::npos) {
      expected.replace(at, 2, path.string());
    }
    EXPECT_EQ(result.error().message(), expected) << c.name;
    // to_string gives only the message, even when a cause is present.
    EXPECT_EQ(result.error().to_string(), expected) << c.name;
    if (c.cause == nullptr) {
      EXPECT_TRUE(result.error().causes().empty()) << c.name << ": " << result.error().chain();
    } else {
      ASSERT_EQ(result.error().causes().size(), 1u) << c.name;
      // Only the start of a cause is fixed by the table, since the rest can vary with the parser's
      // wording.
      EXPECT_TRUE(result.error().causes()[0].starts_with(c.cause))
          << c.name << ": " << result.error().causes()[0];
    }
  }
}

TEST(FileLayer, ShowsAPathThatIsNotUtf8Lossily) {
  // Bytes that are not valid UTF-8 are each shown as U+FFFD (EF BF BD). Here that is two of them,
  // one for \xe9 and one for \xff.
  const auto result = FileLayer("/nonexistent/caf\xe9\xff.toml").build();
  EXPECT_EQ(result.error().message(),
            "Required config file does not exist: /nonexistent/caf\xef\xbf\xbd\xef\xbf\xbd.toml");
}

TEST(FileLayer, AMissingOptionalFileIsAnEmptyLayerAndLogsNothing) {
  TempDir dir;
  const auto path = dir.path() / "config.toml";
  diag::Capture capture(diag::Level::Trace);
  // A missing optional file still yields a layer with its user_file source and the priority it was
  // given, and it records no entry even at Trace level.
  const auto layer = FileLayer(path).with_required(false).with_priority(-3).build();
  ASSERT_TRUE(layer.has_value());
  EXPECT_TRUE(layer->values.empty());
  EXPECT_EQ(layer->source, ConfigLayerSource::user_file(path));
  EXPECT_EQ(layer->priority, -3);
  EXPECT_TRUE(capture.entries().empty());

  // A dangling link is as good as missing.
  std::filesystem::create_symlink(dir.path() / "nowhere.toml", path);
  EXPECT_TRUE(FileLayer(path).with_required(false).build().value().values.empty());
  EXPECT_EQ(FileLayer(path).build().error().message(),
            "Required config file does not exist: " + path.string());
}

TEST(FileLayer, TracesTheFileItLoads) {
  TempDir dir;
  const auto path = dir.write("config.json", "{}");
  {
    // Capture is limited to the tavro_modular_config target, and one Trace event is expected for
    // each loaded file.
    diag::Capture capture(diag::Level::Trace, "tavro_modular_config");
    ASSERT_TRUE(FileLayer(path).build().has_value());
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, diag::RecordKind::Event);
    EXPECT_EQ(entries[0].level, diag::Level::Trace);
    EXPECT_EQ(entries[0].target, "tavro_modular_config::layers");
    EXPECT_EQ(entries[0].message, "Loading config layer from file: " + path.string());
  }
  // At Debug level the same load records nothing, so the load message is emitted only at Trace.
  diag::Capture debug_only(diag::Level::Debug);
  ASSERT_TRUE(FileLayer(path).build().has_value());
  EXPECT_TRUE(debug_only.entries().empty());
}

TEST(InMemoryLayer, AddsValuesInOrderReplacingInPlace) {
  // A later call replaces "a" where it first stood and appends "c". An in-memory layer has no
  // priority unless one is set.
  const auto layer = InMemoryLayer(ConfigLayerSource::text_kind7("memory"))
                         .with_config_values(members(R"({"a": 1, "b": 2})"))
                         .with_config_values(members(R"({"c": 3, "a": 4})"))
                         .build();
  EXPECT_EQ(ConfigValue::object(layer.values), value(R"({"a": 4, "b": 2, "c": 3})"));
  EXPECT_EQ(layer.source, ConfigLayerSource::text_kind7("memory"));
  EXPECT_FALSE(layer.priority.has_value());
}

}  // namespace

namespace {

namespace detail = tavro::config::detail;

// Builds deep inputs without writing them out by hand.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) {
    text.append(piece);
  }
  return text;
}

TEST(TomlReader, BoundsTheParsersDescentFromTheText) {
  // Each text opens more than 128 levels through a different construct: dotted keys in an inline
  // table, nested inline tables, arrays of inline tables with dotted keys (never closed, yet the
  // depth error comes first), an array-of-tables header, and a dotted key under a table. read_toml
  // returns the bare message as its error.
  const std::string refused[] = {
      "x = {" + repeated("a.", 100000) + "a = 1}\n",
      "x = " + repeated("{a = ", 300) + "1" + repeated("}", 300) + "\n",
      "x = [" + repeated("{a.a.a = [", 100) + "]\n",
      "[[" + repeated("a.", 300) + "a]]\n",
      "[t]\n" + repeated("a.", 300) + "a = 1\n",
  };
  for (const auto& text : refused) {
    EXPECT_EQ(detail::read_toml(text).error(), "nesting deeper than 128 levels") << text.substr(0, 40);
  }
  // Full stops in strings, comments and values are not levels.
  const std::string accepted[] = {
      "s = \"" + repeated("a.", 1000) + "\"\n",
      "s = '" + repeated("a.", 1000) + "'\n",
      "s = \"\"\"\n" + repeated("a.", 1000) + "\n\"\"\"\n",
      "s = '''\n" + repeated("a.\n", 1000) + "'''\n",
      "# " + repeated("a.", 1000) + "\nx = 1\n",
      "x = [" + repeated("1.5, ", 1000) + "]\n",
      "\"" + repeated("a.", 1000) + "\" = 1\n",  // one key, refused later by the tree check
      "[" + repeated("a.", 100) + "a]\n" + repeated("b.", 100) + "b = 1\n",
  };
  // The last accepted text has a header and a key of 101 parts each, over 128 together, yet it
  // passes. Only a single construct past the limit is refused, as in the "[t]" case above.
  for (const auto& text : accepted) {
    EXPECT_TRUE(detail::read_toml(text).has_value()) << text.substr(0, 40);
  }
}

}  // namespace
