<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Fixture</name>
    <message>
        <source>Shared</source>
        <translation>a (de_DE)</translation>
    </message>
    <message>
        <source>Elsewhere</source>
        <translation>anderswo</translation>
    </message>
</context>
</TS>
