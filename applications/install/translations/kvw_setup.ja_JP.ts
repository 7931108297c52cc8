<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TStpHandler</name>
    <message>
        <source>Unknown error code: (%1)</source>
        <translation>不明なエラーコードです: (%1)</translation>
    </message>
</context>
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Could not locate rpm executable (%1).</source>
        <translation>rpm の実行ファイルが見つかりません (%1)。</translation>
    </message>
    <message>
        <source>Could not launch rpm executable (%1).</source>
        <translation>rpm の実行ファイルを起動できません (%1)。</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user previlege.</source>
        <translation>このパッケージをインストールするには、スーパーユーザーの権限が必要です。</translation>
    </message>
</context>
<context>
    <name>TStpInstExeHandler</name>
    <message>
        <source>Could not locate instexe executable (%1).</source>
        <translation>instexe の実行ファイルが見つかりません (%1)。</translation>
    </message>
    <message>
        <source>Could not launch executable (%1).</source>
        <translation>実行ファイルを起動できません (%1)。</translation>
    </message>
</context>
</TS>
