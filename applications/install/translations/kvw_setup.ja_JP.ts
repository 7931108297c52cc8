<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user previlege.</source>
        <translation>このパッケージをインストールするには、スーパーユーザーの権限が必要です。</translation>
    </message>
</context>
</TS>
