// The camera's GenApi description (schema 1.1), made from the feature table: one file for both
// sensor classes, since every range the classes differ in is read from the camera (pMin/pMax).
#pragma once

#include <string>

// The version of the description; a change of the feature table raises it.
constexpr const char* GC_XML_VERSION = "1.1.0";
constexpr const char* GC_SCHEMA_VERSION = "1.1.0";

std::string GcMakeXml();
// The XML ID a runtime asks for: SchemaVersion.1.1.0@Torvik#KV@XMLVersion.1.1.0.
std::string GcXmlId();
